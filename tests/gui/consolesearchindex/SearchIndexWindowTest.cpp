// The search window with the session index: the first session question is read from the
// store and says the index is not up to date yet; once the index is built, the same question
// is answered from it with the same rows; a text question still reads the logs.

#include "UnitFicheRecherche.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

class SearchIndexWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(store.isValid() && cache.isValid());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        for (const char* folder : {"COMPUTERS", "USERS", "THIN-CLIENTS"})
            QDir(store.path()).mkdir(QLatin1String(folder));
        QFile log(store.path() + "/COMPUTERS/PC042.LOG");
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write("### 02/01/2024 ###\r\n"
                  "[LOGON] 02/01/2024 08:00:00 Server=\"DC1\" Computer=\"PC042\" User=\"ann\"\r\n"
                  "[LOGON] 02/01/2024 09:00:00 Server=\"DC1\" Computer=\"PC042\" User=\"bob\"\r\n"
                  "[LOGOFF] 02/01/2024 12:00:00 Server=\"DC1\" Computer=\"PC042\" User=\"bob\"\r\n");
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
        QCOMPARE(window.LVResultats->topLevelItemCount(), 1);
        QVERIFY(idle.count() > 0 || idle.wait(10000));
        QVERIFY(idle.last().at(0).toBool());
        QVERIFY(window.LEtat->text().contains(french ? "maintenant à jour" : "now up to date"));

        window.BtnRechercherClick();
        QVERIFY(ended.wait(10000));
        const auto second = ended.takeFirst().at(0).value<StoreSearch::Answer>();
        QVERIFY(second.fromIndex);
        QVERIFY(window.LEtat->text().contains(french ? "(index des sessions)" : "(session index)"));
        QCOMPARE(window.LVResultats->topLevelItemCount(), 1);
        QCOMPARE(window.LVResultats->topLevelItem(0)->text(4), first.hits.front().text);

        // A text question reads the logs.
        window.CBQuestion->setCurrentIndex(3);
        window.ETexte->setText("bob");
        QTRY_VERIFY_WITH_TIMEOUT(!window.searcher().isRunning(), 10000);
        window.BtnRechercherClick();
        QVERIFY(ended.wait(10000));
        QVERIFY(!ended.takeFirst().at(0).value<StoreSearch::Answer>().fromIndex);
        QCOMPARE(window.LVResultats->topLevelItemCount(), 2);
    }

private:
    QTemporaryDir store;
    QTemporaryDir cache;
};

QTEST_MAIN(SearchIndexWindowTest)
#include "SearchIndexWindowTest.moc"
