/*
 * Decides, before any window opens, whether a command line is answered on the console alone:
 * either it asks for help, the version or a caller-given printing option, or the parser rejects
 * it.
 */
#include "shared/CommandLine.h"

#include <QCommandLineParser>
#include <QString>

namespace CommandLine {

bool OnlyPrints(int argc, char** argv, const QStringList& printingOptions)
{
    static const QStringList standard = {QStringLiteral("-h"), QStringLiteral("--help"), QStringLiteral("-?"),
                                         QStringLiteral("--help-all"), QStringLiteral("-v"),
                                         QStringLiteral("--version")};
    // Starts at 1 to skip the program name; a match anywhere before "--" counts, so "--store x -h"
    // still only prints.
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1String("--"))
            break;
        if (standard.contains(argument) || printingOptions.contains(argument))
            return true;
    }
    return false;
}

bool AnswersWithoutDisplay(QCommandLineParser& parser, int argc, char** argv, const QStringList& printingOptions)
{
    if (OnlyPrints(argc, argv, printingOptions))
        return true;
    QStringList arguments;
    // argv[0] goes in too, because QCommandLineParser::parse takes the program name as the first
    // element.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return !parser.parse(arguments);
}

} // namespace CommandLine
