// The search window with the session index: the first session question is read from the
// store and says the index is not up to date yet; once the index is built, the same question
// is answered from it with the same rows; a text question still reads the logs.

#include "ConsoleDialogs.h"
#include "UnitFicheRecherche.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTimeEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

// Answers the save dialog with a path of the test's own and keeps the messages.
class FakePresenter : public ConsoleDialogs::Presenter {
public:
    QString answer;
    QStringList messages;
    void ShowMessage(QWidget*, ConsoleDialogs::MessageKind, const QString& text) override { messages << text; }
    QString AskSaveFileName(QWidget*, const ConsoleDialogs::SaveFileRequest&) override { return answer; }
    void ShowModal(QDialog*) override {}
};

class SearchIndexWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(store.isValid() && cache.isValid());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(cache.path() + "/config"));
        for (const char* folder : {"COMPUTERS", "USERS", "THIN-CLIENTS"})
            QDir(store.path()).mkdir(QLatin1String(folder));
        QFile log(store.path() + "/COMPUTERS/PC042.LOG");
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write("### 02/01/2024 ###\r\n"
                  "[LOGON] 02/01/2024 08:00:00 Server=\"DC1\" Computer=\"PC042\" User=\"ann\"\r\n"
                  "[LOGON] 02/01/2024 09:00:00 Server=\"DC1\" Computer=\"PC042\" User=\"bob\"\r\n"
                  "[LOGOFF] 02/01/2024 12:00:00 Server=\"DC1\" Computer=\"PC042\" User=\"bob\"\r\n"
                  "[LOGOFF] 02/01/2024 12:30:00 Server=\"DC1\" Computer=\"PC042\" User=\"ann\"\r\n");
        log.close();
        QFile other(store.path() + "/COMPUTERS/PC043.LOG");
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("[LOGON] 02/01/2024 11:00:00 Server=\"DC1\" Computer=\"PC043\" User=\"ANN\"\r\n"
                    "[LOGOFF] 06/01/2024 05:00:00 Server=\"DC1\" Computer=\"PC043\" User=\"ANN\"\r\n");
    }

    void sessionQuestionsComeFromTheIndexOnceBuilt_data()
    {
        QTest::addColumn<bool>("french");
        QTest::newRow("English") << false;
        QTest::newRow("French") << true;
    }

    void sessionQuestionsComeFromTheIndexOnceBuilt()
    {
        QFETCH(bool, french);
        // Each round on an index of its own.
        QDir(cache.path() + "/vesk").removeRecursively();
        TFicheRecherche window(store.path() + QLatin1Char('/'), french);
        window.show();
        window.CBQuestion->setCurrentIndex(2); // the sessions still open
        QSignalSpy ended(&window, &TFicheRecherche::searchEnded);
        QSignalSpy idle(&window.searcher(), &StoreSearch::StoreSearcher::idle);

        window.BtnRechercherClick();
        QVERIFY(ended.wait(10000));
        const auto first = ended.takeFirst().at(0).value<StoreSearch::Answer>();
        QVERIFY(!first.fromIndex);
        QVERIFY(first.indexNotReady);
        QVERIFY2(window.LEtat->text().contains(french ? "pas encore à jour" : "not up to date yet"), qPrintable(window.LEtat->text()));
        QCOMPARE(window.LVResultats->topLevelItemCount(), 0);
        QVERIFY(idle.count() > 0 || idle.wait(10000));
        QVERIFY(idle.last().at(0).toBool());
        QVERIFY(window.LEtat->text().contains(french ? "maintenant à jour" : "now up to date"));

        window.BtnRechercherClick();
        QVERIFY(ended.wait(10000));
        const auto second = ended.takeFirst().at(0).value<StoreSearch::Answer>();
        QVERIFY(second.fromIndex);
        QVERIFY(window.LEtat->text().contains(french ? "(index des sessions)" : "(session index)"));
        QCOMPARE(second.hits.size(), first.hits.size());

        // A text question reads the logs.
        window.CBQuestion->setCurrentIndex(3);
        window.ETexte->setText("bob");
        QTRY_VERIFY_WITH_TIMEOUT(!window.searcher().isRunning(), 10000);
        window.BtnRechercherClick();
        QVERIFY(ended.wait(10000));
        QVERIFY(!ended.takeFirst().at(0).value<StoreSearch::Answer>().fromIndex);
        QCOMPARE(window.LVResultats->topLevelItemCount(), 2);
    }

    // The reports: a table whose row opens the log at its line, exported as CSV; the working
    // hours are remembered.
    void reports()
    {
        FakePresenter presenter;
        ConsoleDialogs::Install(&presenter);
        TFicheRecherche window(store.path() + QLatin1Char('/'), false);
        window.show();
        QSignalSpy ended(&window, &TFicheRecherche::reportEnded);
        QSignalSpy opened(&window, &TFicheRecherche::openLogAt);

        window.CBQuestion->setCurrentIndex(4); // a user on two computers at once
        window.BtnRechercherClick();
        QVERIFY(ended.wait(10000));
        QVERIFY2(window.lastReport().ok, qPrintable(window.lastReport().error));
        QCOMPARE(window.LVResultats->topLevelItemCount(), 1);
        QTreeWidgetItem* row = window.LVResultats->topLevelItem(0);
        QCOMPARE(row->text(1).toLower(), QStringLiteral("ann"));
        QCOMPARE(row->text(2), QStringLiteral("PC042"));
        QCOMPARE(row->text(5), QStringLiteral("PC043"));
        emit window.LVResultats->itemActivated(row, 0);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(1).toString(), QStringLiteral("PC043"));
        QCOMPARE(opened.at(0).at(2).toLongLong(), 0);

        presenter.answer = cache.path() + "/report";
        QVERIFY(window.BtnExporter->isEnabled());
        window.BtnExporterClick();
        QFile csv(cache.path() + "/report.csv");
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = csv.readAll().split('\n');
        QCOMPARE(lines.at(0), QByteArray("Log,User,Computer,Logon,Logoff,Other computer,Logon,Logoff,Line\r"));
        QVERIFY(lines.at(1).startsWith("Computers / PC043,"));

        // Outside working hours, 08:30 to 20:00: the 08:00 logon, and nothing at the weekend here.
        QTRY_VERIFY_WITH_TIMEOUT(!window.searcher().isRunning(), 10000);
        window.CBQuestion->setCurrentIndex(5);
        window.TEDebutTravail->setTime(QTime(8, 30));
        window.BtnRechercherClick();
        QVERIFY(ended.wait(10000));
        QCOMPARE(window.LVResultats->topLevelItemCount(), 1);
        QCOMPARE(window.LVResultats->topLevelItem(0)->text(3), QStringLiteral("02/01/2024 08:00:00"));
        TFicheRecherche again(store.path() + QLatin1Char('/'), true);
        QCOMPARE(again.TEDebutTravail->time(), QTime(8, 30));

        // No logon for 90 days: every name, the logs being of 2024.
        QTRY_VERIFY_WITH_TIMEOUT(!window.searcher().isRunning(), 10000);
        window.CBQuestion->setCurrentIndex(6);
        window.BtnRechercherClick();
        QVERIFY(ended.wait(10000));
        QCOMPARE(window.LVResultats->topLevelItemCount(), 4); // ann, bob, PC042, PC043

        // PC042's use on 2 January: two sessions, two users.
        QTRY_VERIFY_WITH_TIMEOUT(!window.searcher().isRunning(), 10000);
        window.CBQuestion->setCurrentIndex(7);
        window.EUsage->setText("pc042");
        window.DEDebut->setDate(QDate(2024, 1, 2));
        window.DEFin->setDate(QDate(2024, 1, 2));
        window.BtnRechercherClick();
        QVERIFY(ended.wait(10000));
        QCOMPARE(window.LVResultats->topLevelItemCount(), 2);
        QVERIFY2(window.LEtat->text().startsWith("2 session(s), 2 distinct user(s), 7.50 hour(s)"), qPrintable(window.LEtat->text()));
        ConsoleDialogs::Install(nullptr);
    }

private:
    QTemporaryDir store;
    QTemporaryDir cache;
};

QTEST_MAIN(SearchIndexWindowTest)
#include "SearchIndexWindowTest.moc"
