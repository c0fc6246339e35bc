// VeskPassword: finds domain users and resets their passwords.

#include "ModalPresenter.h"
#include "ProgramWindows.h"
#include "Variables.h"
#include "VeskVersion.h"

#include "passwordtool/ConfigFile.h"
#include "shared/CommandLine.h"
#include "shared/DataPlaces.h"
#include "shared/Utils.h"
#include "sharedui/ProgramIdentity.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QFileInfo>

#include <cstdio>

namespace {

// Called twice: once on a probe parser before any application object exists, and again by
// ParseLine. It returns the option so the caller can test it.
QCommandLineOption Describe(QCommandLineParser& parser)
{
    const bool french = Variables::FrenchMode;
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
    return showConfig;
}

// True when --show-config was given; --help, --version and mistakes end the program here.
bool ParseLine(const QCoreApplication& application)
{
    QCommandLineParser parser;
    const QCommandLineOption showConfig = Describe(parser);
    parser.process(application);
    return parser.isSet(showConfig);
}

} // namespace

int main(int argc, char** argv)
{
    // The language is chosen first, because the help text and every message below depend on it.
    Variables::FrenchMode =
        Utils::IsFrenchLocale(Utils::LocaleText(Utils::kLocaleAbbreviatedLanguageName));
    QCoreApplication::setApplicationName(QStringLiteral("VeskPassword"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VESK_VERSION));
    // The program's own path is kept to find the configuration file near it.
    const QString invoked = argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString();

    // What prints, and mistakes, are answered before the window system is opened.
    QCommandLineParser probe;
    Describe(probe);
    // A QCoreApplication is enough on this path, so the answer prints even where no window system
    // can be opened.
    if (CommandLine::AnswersWithoutDisplay(probe, argc, argv, {QStringLiteral("--show-config")})) {
        QCoreApplication application(argc, argv);
        ProgramIdentity::InstallQtTranslations(application, Variables::FrenchMode);
        // The flag it returns is not needed here, because this branch is already the configuration
        // answer.
        ParseLine(application);
        const DataPlaces::Found config = DataPlaces::FindPasswordConfig(DataPlaces::FromProcess(invoked, {}));
        if (!config.found()) {
            // Each place that was searched goes to stderr on its own indented line, and the exit
            // code is 1.
            std::fprintf(stderr, "%s\n", qPrintable((Variables::FrenchMode ? QStringLiteral("Aucun fichier trouvé :")
                                                                          : QStringLiteral("No file found :"))
                                                    + QStringLiteral("\n  ") + config.looked.join(QStringLiteral("\n  "))));
            return 1;
        }
        // The path goes to stdout, apart from the warning on stderr.
        std::printf("%s\n", qPrintable(config.place));
        // A true return from ReadConfigFile is reported as the truncated-file text. The exit code
        // stays 0.
        if (PasswordTool::ConfigSettings settings; PasswordTool::ReadConfigFile(config.place, settings))
            std::fprintf(stderr, "%s : %s\n", qPrintable(config.place),
                         qPrintable(ConfigText::TruncatedText(Variables::FrenchMode)));
        return 0;
    }

    QApplication application(argc, argv);
    ProgramIdentity::InstallQtTranslations(application, Variables::FrenchMode);
    ProgramIdentity::SetDesktopIdentity(QStringLiteral("vesk-password"),
                                        QIcon(QStringLiteral(":/pictures/program.png")));
    // Parsing again here handles --help, --version and mistakes in the windowed program too.
    ParseLine(application);
    // The configuration file is optional: without one the program's folder stays its place.
    const DataPlaces::Found config = DataPlaces::FindPasswordConfig(DataPlaces::FromProcess(invoked, {}));
    WindowModalPresenter presenter;
    // The folder is passed with a trailing slash, or empty when no file was found.
    ProgramWindows windows(presenter, config.found() ? QFileInfo(config.place).path() + u'/' : QString());
    windows.FichePrincipale.show();
    return QApplication::exec();
}
