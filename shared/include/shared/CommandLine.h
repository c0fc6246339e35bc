#pragma once

// The programs' command lines. Options that only print (--help, --version and the
// like) must work without a display, so they are recognised before the window
// system is opened.

#include <QStringList>

class QCommandLineParser;

namespace CommandLine {

// True when argv holds one of the standard printing options (-h, --help, --help-all,
// -v, --version) or one of printingOptions ("--show-store").
bool OnlyPrints(int argc, char** argv, const QStringList& printingOptions = {});

// True when the program can answer without a display: argv only prints, or parser
// (its options described) finds a mistake in it, which QCommandLineParser::process
// then reports with status 1.
bool AnswersWithoutDisplay(QCommandLineParser& parser, int argc, char** argv,
                           const QStringList& printingOptions = {});

} // namespace CommandLine
