#pragma once

// The programs' command lines. Options that only print (--help, --version and the
// like) must work without a display, so they are recognised before the window
// system is opened.

#include <QStringList>

namespace CommandLine {

// True when argv holds one of the standard printing options (-h, --help, --help-all,
// -v, --version) or one of printingOptions ("--show-store").
bool OnlyPrints(int argc, char** argv, const QStringList& printingOptions = {});

} // namespace CommandLine
