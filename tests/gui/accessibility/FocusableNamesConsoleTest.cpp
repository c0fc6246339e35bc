// Every control of the console's windows that Tab reaches has a name a screen reader
// can say: the main window (every pane, shown or not), the about box and the search
// window, in both languages. The history picture also reads out in words.

#include "FocusableNames.h"

#include "../console/ConsoleTestSupport.h"
#include "HistoryView.h"
#include "LogTree.h"
#include "UnitFicheAPropos.h"
#include "UnitFichePrincipale.h"
#include "UnitFicheRecherche.h"
#include "Variables.h"
#include "viewer/LogViewerAccessible.h"

#include <QTabWidget>
#include <QTest>

#include <memory>

// Qt Test runs the private slots in declaration order: initTestCase first, then each test, and a
// test with a matching _data slot runs once per row that slot adds.
class FocusableNamesConsoleTest : public QObject {
    Q_OBJECT

private slots:
    // As the program does: the viewer's text interface.
    void initTestCase() { QAccessible::installFactory(LogViewerAccessible::Factory); }

    // Two rows, so every window is checked once built with French captions and once with English
    // ones.
    void everyFocusableControlIsNamed_data()
    {
        QTest::addColumn<bool>("french");
        QTest::newRow("fr") << true;
        QTest::newRow("en") << false;
    }
    void everyFocusableControlIsNamed()
    {
        QFETCH(bool, french);
        // The presenter installs itself when constructed and uninstalls when destroyed, so message
        // boxes and dialogs the windows raise during this test are recorded instead of shown.
        RecordingPresenter presenter;
        TestStore store;
        store.file(QStringLiteral("USERS/jdupont.LOG"));
        // The flag is global and the previous row leaves it set, so it is written before any
        // window is constructed.
        Variables::FrenchMode = french;
        TFichePrincipale window(store.root());
        window.show();
        TFicheAPropos about(&window);
        about.show();
        TFicheRecherche search(store.root(), french);
        search.show();
        // Each window is walked on its own, and a failure names the window by object name followed
        // by every unnamed control found in it.
        for (QWidget* w : std::initializer_list<QWidget*>{&window, &about, &search}) {
            const QStringList unnamed = FocusableNames::Unnamed(w);
            QVERIFY2(unnamed.isEmpty(), qPrintable(w->objectName() + QStringLiteral(": ") + unnamed.join(", ")));
        }
    }

    // Selects a user's log with one logon and one logoff, brings the history tab forward and reads
    // the history view through its accessible interface.
    void historyPictureReadsOut()
    {
        RecordingPresenter presenter;
        TestStore store;
        store.file(QStringLiteral("USERS/jdupont.LOG"),
                   "[LOGON] 03/02/2025 08:15 Computer=PC042 User=jdupont\r\n"
                   "[LOGOFF] 03/02/2025 12:30 Computer=PC042 User=jdupont\r\n");
        Variables::FrenchMode = false;
        TFichePrincipale window(store.root());
        window.show();
        // Selecting the entry starts loading its log; the history tab, index 1, is chosen
        // afterwards.
        window.Arbre->setCurrentItem(Child(window.UsersNode, QStringLiteral("jdupont")));
        window.OngletsJournal->setCurrentIndex(1);
        HistoryView* history = window.HistoriqueJournal;
        // QTRY_VERIFY keeps the event loop running while it polls, because the history result
        // arrives after the selection returns.
        QTRY_VERIFY(history->hasResult());
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(history);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Session history"));
        // The description must begin with the user and title, then a session count of 1, and
        // contain one line per session giving its times, user and computer.
        const QString summary = iface->text(QAccessible::Description);
        QVERIFY2(summary.startsWith(QStringLiteral("jdupont — Session history\nSessions : 1")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("03/02/2025 : 08:15 → 12:30 jdupont @ PC042")), qPrintable(summary));
    }
};

QTEST_MAIN(FocusableNamesConsoleTest)
#include "FocusableNamesConsoleTest.moc"
