// VeskPassword: finds domain users and resets their passwords.

#include "ModalPresenter.h"
#include "ProgramWindows.h"
#include "Variables.h"
#include "VeskVersion.h"

#include "shared/CommandLine.h"
#include "shared/DataPlaces.h"
#include "shared/Utils.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>

namespace {

// True when --show-config was given; --help, --version and mistakes end the program here.
bool ParseLine(const QCoreApplication& application)
{
    const bool french = Variables::FrenchMode;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        french ? QStringLiteral("Recherche des utilisateurs du domaine et changement de leur mot de passe.")
               : QStringLiteral("Finds domain users and resets their passwords."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption showConfig(
        QStringLiteral("show-config"),
        french ? QStringLiteral("Affiche le fichier VeskPasswords.cfg trouvé et quitte.")
               : QStringLiteral("Prints the VeskPasswords.cfg found and quits."));
    parser.addOption(showConfig);
    parser.process(application);
    return parser.isSet(showConfig);
}

} // namespace

int main(int argc, char** argv)
{
    Variables::FrenchMode =
        Utils::IsFrenchLocale(Utils::LocaleText(Utils::kLocaleAbbreviatedLanguageName));
    QCoreApplication::setApplicationName(QStringLiteral("VeskPassword"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VESK_VERSION));
    const QString invoked = argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString();

    if (CommandLine::OnlyPrints(argc, argv, {QStringLiteral("--show-config")})) {
        QCoreApplication application(argc, argv);
        ParseLine(application);
        const DataPlaces::Found config = DataPlaces::FindPasswordConfig(DataPlaces::FromProcess(invoked, {}));
        if (!config.found()) {
            std::fprintf(stderr, "%s\n", qPrintable((Variables::FrenchMode ? QStringLiteral("Aucun fichier trouvé :")
                                                                          : QStringLiteral("No file found :"))
                                                    + QStringLiteral("\n  ") + config.looked.join(QStringLiteral("\n  "))));
            return 1;
        }
        std::printf("%s\n", qPrintable(config.place));
        return 0;
    }

    QApplication application(argc, argv);
    ParseLine(application);
    // The configuration file is optional: without one the program's folder stays its place.
    const DataPlaces::Found config = DataPlaces::FindPasswordConfig(DataPlaces::FromProcess(invoked, {}));
    WindowModalPresenter presenter;
    ProgramWindows windows(presenter, config.found() ? QFileInfo(config.place).path() + u'/' : QString());
    windows.FichePrincipale.show();
    return QApplication::exec();
}
