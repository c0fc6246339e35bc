// VeskJournal: the session log console.

#include "ConsoleDialogs.h"
#include "UnitFicheAPropos.h"
#include "UnitFichePrincipale.h"
#include "Variables.h"
#include "VeskVersion.h"
#include "shared/CommandLine.h"
#include "shared/DataPlaces.h"
#include "shared/Utils.h"
#include "viewer/LogViewerAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <cstdio>

namespace {

struct ConsoleLine {
    QString store;
    bool showStore = false;
};

ConsoleLine ParseLine(const QCoreApplication& application)
{
    const bool french = Variables::FrenchMode;
    QCommandLineParser parser;
    parser.setApplicationDescription(french ? QStringLiteral("Console des journaux de session du domaine.")
                                            : QStringLiteral("Session log console of the domain."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption store(QStringLiteral("store"),
                                   french ? QStringLiteral("Dossier des journaux (USERS, COMPUTERS, THIN-CLIENTS), "
                                                           "quand il n'est pas à côté du programme.")
                                          : QStringLiteral("Log store folder (USERS, COMPUTERS, THIN-CLIENTS), "
                                                           "when it is not beside the program."),
                                   french ? QStringLiteral("dossier") : QStringLiteral("folder"));
    const QCommandLineOption showStore(QStringLiteral("show-store"),
                                       french ? QStringLiteral("Affiche le dossier des journaux trouvé et quitte.")
                                              : QStringLiteral("Prints the log store found and quits."));
    parser.addOption(store);
    parser.addOption(showStore);
    parser.process(application); // --help, --version and mistakes end the program here
    return {parser.value(store), parser.isSet(showStore)};
}

} // namespace

int main(int argc, char* argv[])
{
    Variables::FrenchMode = Utils::IsFrenchLocale(Utils::LocaleText(Utils::kLocaleAbbreviatedLanguageName));
    QCoreApplication::setApplicationName(QStringLiteral("VeskJournal"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VESK_VERSION));
    const QString invoked = argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString();

    if (CommandLine::OnlyPrints(argc, argv, {QStringLiteral("--show-store")})) {
        QCoreApplication application(argc, argv);
        const ConsoleLine line = ParseLine(application);
        const DataPlaces::Found store = DataPlaces::FindLogStore(DataPlaces::FromProcess(invoked, line.store));
        if (!store.found()) {
            std::fprintf(stderr, "%s\n", qPrintable(DataPlaces::StoreNotFoundText(store.looked, Variables::FrenchMode)));
            return 1;
        }
        std::printf("%s\n", qPrintable(store.place));
        return 0;
    }

    QApplication application(argc, argv);
    QAccessible::installFactory(LogViewerAccessible::Factory);
    const ConsoleLine line = ParseLine(application);
    const DataPlaces::Surroundings around = DataPlaces::FromProcess(invoked, line.store);
    const DataPlaces::Found store = DataPlaces::FindLogStore(around);
    Variables::ProgramFile = around.invokedProgram;
    Variables::LogRootBesideProgram = !store.found() || store.besideProgram;
    // Without a store the console still opens, on its own folder as before, and says once
    // where it looked.
    TFichePrincipale mainWindow(store.found() ? store.place : QCoreApplication::applicationDirPath());
    FichePrincipale = &mainWindow;
    FicheAPropos = new TFicheAPropos(&mainWindow);
    mainWindow.show();
    if (!store.found()) {
        QTimer::singleShot(0, &mainWindow, [&mainWindow, looked = store.looked] {
            ConsoleDialogs::ShowError(&mainWindow, DataPlaces::StoreNotFoundText(looked, Variables::FrenchMode));
        });
    }
    return QApplication::exec();
}
