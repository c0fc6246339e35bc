#include "shared/CommandLine.h"

#include <QString>

namespace CommandLine {

bool OnlyPrints(int argc, char** argv, const QStringList& printingOptions)
{
    static const QStringList standard = {QStringLiteral("-h"), QStringLiteral("--help"), QStringLiteral("-?"),
                                         QStringLiteral("--help-all"), QStringLiteral("-v"),
                                         QStringLiteral("--version")};
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1String("--"))
            break;
        if (standard.contains(argument) || printingOptions.contains(argument))
            return true;
    }
    return false;
}

} // namespace CommandLine
