// VeskJournal: the session log console.

#include "ConsoleArt.h"
#include "ConsoleDialogs.h"
#include "UnitFicheAPropos.h"
#include "UnitFichePrincipale.h"
#include "Variables.h"
#include "VeskVersion.h"
#include "shared/CommandLine.h"
#include "shared/DataPlaces.h"
#include "shared/Utils.h"
#include "sharedui/ProgramIdentity.h"
#include "viewer/LogViewerAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QDir>
#include <QTimer>

#include <cstdio>

namespace {

struct ConsoleLine {
    QString store;
    bool showStore = false;
};

struct ConsoleOptions {
    QCommandLineOption store;
    QCommandLineOption showStore;
};

// Builds the help text in French or English from Variables::FrenchMode, so that flag must be set
// before any call; it runs twice, once on a probe parser before any application object exists and
// once on a fresh parser inside ParseLine.
ConsoleOptions Describe(QCommandLineParser& parser)
{
    const bool french = Variables::FrenchMode;
    parser.setApplicationDescription(french ? QStringLiteral("Console des journaux de session du domaine.")
                                            : QStringLiteral("Session log console of the domain."));
    parser.addHelpOption();
    parser.addVersionOption();
    ConsoleOptions options{
        QCommandLineOption(QStringLiteral("store"),
                           french ? QStringLiteral("Dossier des journaux (USERS, COMPUTERS, THIN-CLIENTS), "
                                                   "quand il n'est pas à côté du programme.")
                                  : QStringLiteral("Log store folder (USERS, COMPUTERS, THIN-CLIENTS), "
                                                   "when it is not beside the program."),
                           french ? QStringLiteral("dossier") : QStringLiteral("folder")),
        QCommandLineOption(QStringLiteral("show-store"),
                           french ? QStringLiteral("Affiche le dossier des journaux trouvé et quitte.")
                                  : QStringLiteral("Prints the log store found and quits."))};
    parser.addOption(options.store);
    parser.addOption(options.showStore);
    return options;
}

// Needs a live application object, so it is only called after QCoreApplication or QApplication has
// been built; the returned store text is empty when --store is absent.
ConsoleLine ParseLine(const QCoreApplication& application)
{
    QCommandLineParser parser;
    const ConsoleOptions options = Describe(parser);
    parser.process(application); // --help, --version and mistakes end the program here
    return {parser.value(options.store), parser.isSet(options.showStore)};
}

// False, the reason printed, when --store names no store.
bool StoreOptionUsable(const DataPlaces::Surroundings& around)
{
    // An empty problem text means --store is either absent or names a usable store.
    const QString problem = DataPlaces::StoreOptionProblem(around);
    if (problem.isEmpty())
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(problem));
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    // Set first, because Describe, the Qt translations and every message printed or shown below
    // read it.
    Variables::FrenchMode = Utils::IsFrenchLocale(Utils::LocaleText(Utils::kLocaleAbbreviatedLanguageName));
    QCoreApplication::setApplicationName(QStringLiteral("VeskJournal"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VESK_VERSION));
    // argv[0] is kept so the store can be looked for beside the program; it stays empty when argc
    // is 0.
    const QString invoked = argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString();

    // What prints, and mistakes, are answered before the window system is opened.
    QCommandLineParser probe;
    // The probe is described without an application object, so help, version, --show-store and
    // command-line mistakes can be answered without opening a window system.
    Describe(probe);
    // This branch builds only a QCoreApplication, so it also works where no display exists; every
    // path through it returns an exit code instead of opening a window.
    if (CommandLine::AnswersWithoutDisplay(probe, argc, argv, {QStringLiteral("--show-store")})) {
        QCoreApplication application(argc, argv);
        ProgramIdentity::InstallQtTranslations(application, Variables::FrenchMode);
        const ConsoleLine line = ParseLine(application);
        DataPlaces::Surroundings around = DataPlaces::FromProcess(invoked, line.store);
        around.french = Variables::FrenchMode;
        if (!StoreOptionUsable(around))
            return 1;
        const DataPlaces::Found store = DataPlaces::FindLogStore(around);
        if (!store.found()) {
            std::fprintf(stderr, "%s\n", qPrintable(DataPlaces::StoreNotFoundText(store.looked, Variables::FrenchMode)));
            return 1;
        }
        // Standard output gets the store path alone, so a script can read it; the list of places
        // searched goes to standard error.
        std::printf("%s\n", qPrintable(store.place));
        // How it was found, and why the places before it were not used.
        std::fprintf(stderr, "%s\n  %s\n",
                     Variables::FrenchMode ? "Recherché dans :" : "Looked in :",
                     qPrintable(store.looked.join(QStringLiteral("\n  "))));
        return 0;
    }

    // A --store folder without a store is said before a display is needed: on standard
    // error, and in a box where there is a screen (a launcher's user reads no terminal).
    DataPlaces::Surroundings named;
    named.french = Variables::FrenchMode;
    // The --store value, taken from the probe, is resolved against the current folder, so a
    // relative path is checked where the user typed it.
    if (const QString option = probe.value(QStringLiteral("store")); !option.isEmpty())
        named.storeOption = DataPlaces::OnDisk(QDir::currentPath(), option);
    if (!StoreOptionUsable(named)) {
        // The error box is shown only when DISPLAY or WAYLAND_DISPLAY is set; without either, the
        // message on standard error is all the user gets before exit code 1.
        if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
            QApplication application(argc, argv);
            ConsoleDialogs::ShowError(nullptr, DataPlaces::StoreOptionProblem(named));
        }
        return 1;
    }

    QApplication application(argc, argv);
    ProgramIdentity::InstallQtTranslations(application, Variables::FrenchMode);
    ProgramIdentity::SetDesktopIdentity(QStringLiteral("vesk-journal"),
                                        QIcon(ConsoleArt::SummaryPicture(ConsoleArt::Picture::Logo, 64)));
    QAccessible::installFactory(LogViewerAccessible::Factory);
    const ConsoleLine line = ParseLine(application);
    DataPlaces::Surroundings around = DataPlaces::FromProcess(invoked, line.store);
    around.french = Variables::FrenchMode;
    const DataPlaces::Found store = DataPlaces::FindLogStore(around);
    Variables::ProgramFile = around.invokedProgram;
    // This is also true when no store was found, because the window then opens on the program's
    // own folder.
    Variables::LogRootBesideProgram = !store.found() || store.besideProgram;
    // Without a store the console still opens, on its own folder as before, and says once
    // where it looked.
    TFichePrincipale mainWindow(store.found() ? store.place : QCoreApplication::applicationDirPath());
    // The global points at a window on main's stack, so it stays valid only until main returns.
    FichePrincipale = &mainWindow;
    // Parenting the about window to the main window means it is destroyed together with it.
    FicheAPropos = new TFicheAPropos(&mainWindow);
    mainWindow.show();
    if (!store.found()) {
        // The zero-delay timer shows the error box only once the event loop runs, so the box
        // appears over the main window, which is already shown; the list of searched places is
        // captured as a copy.
        QTimer::singleShot(0, &mainWindow, [&mainWindow, looked = store.looked] {
            ConsoleDialogs::ShowError(&mainWindow, DataPlaces::StoreNotFoundText(looked, Variables::FrenchMode));
        });
    }
    return QApplication::exec();
}
