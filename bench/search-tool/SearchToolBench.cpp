// bench_search-tool: the tool's own search path against ldapsearch.
//   ours: click on the search button with "*" under OU=Bulk until the 2,000th row
//         is listed and painted (search, busy window, one attribute read per entry)
//   peer: ldapsearch -Y GSSAPI -E pr=1000/noprompt of the same attributes (the six
//         facts and the five of the account state)
// Each side runs once to warm up (tickets, server caches), then five times; the
// medians are compared. Run inside the test domain's namespace.

#include "ModalPresenter.h"
#include "ProgramWindows.h"
#include "UserListModel.h"
#include "Variables.h"

#include "passwordtool/ConfigFile.h"
#include "passwordtool/SearchRows.h"

#include "shared/Utils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 5;
constexpr int kExpectedRows = 2000;

class SilentPresenter : public ModalPresenter {
public:
    void ShowMessage(QWidget*, Icon, const QString& text) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        failed = true;
    }
    void RunDialog(QDialog&) override {}
    bool failed = false;
};

// The tool's default filter filled with "*".
QString StarFilter()
{
    return PasswordTool::BuildSearchFilter(QString::fromLatin1(PasswordTool::kDefaultFilter),
                                           QStringLiteral("*"));
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double TimeOurs(ProgramWindows& windows, SilentPresenter& presenter, int& rows)
{
    TFichePrincipale& fiche = windows.FichePrincipale;
    fiche.ERecherche->setText(QStringLiteral("*"));
    QEventLoop untilListed;
    QObject::connect(&fiche, &TFichePrincipale::searchFinished, &untilListed, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    fiche.btnRechercher->click();
    untilListed.exec();            // the search and its walk run on the directory worker
    QApplication::processEvents(); // the last row painted
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    rows = fiche.Utilisateurs->rowCount();
    if (presenter.failed)
        rows = -1;
    return ms;
}

double TimePeer(const QString& host, const QString& base, int& entries)
{
    QElapsedTimer timer;
    timer.start();
    QProcess search;
    search.start(QStringLiteral("ldapsearch"),
                 QStringList {QStringLiteral("-Y"), QStringLiteral("GSSAPI"), QStringLiteral("-Q"),
                  QStringLiteral("-LLL"), QStringLiteral("-E"), QStringLiteral("pr=1000/noprompt"),
                  QStringLiteral("-H"), QStringLiteral("ldap://") + host, QStringLiteral("-b"), base,
                  StarFilter()}
                     + QString::fromLatin1(PasswordTool::kRowAttributes).split(QLatin1Char(';')));
    search.waitForFinished(120000);
    const QByteArray output = search.readAllStandardOutput();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    entries = search.exitCode() == 0 ? static_cast<int>(output.count("\ndn: ") + output.startsWith("dn: "))
                                     : -1;
    return ms;
}

// The reads alone, without the window: what one read per entry costs.
double TimeReadsAlone(int& read, double& searchMs)
{
    QElapsedTimer timer;
    timer.start();
    // One connection for the names and the reads, as the tool does.
    Utils::DirectoryConnectionHold connection(Variables::PdcName);
    QStringList dns;
    Utils::ResultCode searchCode = 0;
    connection.SearchDnsForReads(Variables::LdapPath, StarFilter(),
                                 QString::fromLatin1(PasswordTool::kRowAttributes), dns, searchCode);
    searchMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    read = 0;
    for (const QString& dn : dns) {
        QString values;
        QStringList valueList;
        if (Utils::ReadDirectoryAttributes(Utils::DirectoryPath(Variables::PdcName, dn),
                                           QString::fromLatin1(PasswordTool::kRowAttributes),
                                           values, valueList)
            == 0)
            ++read;
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    QTemporaryDir folder;
    {
        QFile config(folder.filePath(QStringLiteral("VeskPasswords.cfg")));
        if (!config.open(QIODevice::WriteOnly))
            return 1;
        config.write("LDAPPath=OU=Bulk,%LDAP_DOMAIN%\n");
    }
    SilentPresenter presenter;
    ProgramWindows windows(presenter, folder.path());
    windows.FichePrincipale.show();
    if (windows.FichePrincipale.DiscoveryRunning()) {
        QEventLoop untilFound;
        QObject::connect(&windows.FichePrincipale, &TFichePrincipale::discoveryFinished, &untilFound,
                         &QEventLoop::quit);
        untilFound.exec();
    }
    if (Variables::PdcName.isEmpty()) {
        std::fprintf(stderr, "bench_search-tool: no domain controller found; run it inside the "
                             "test domain (scripts/testdomain exec ...)\n");
        return 1;
    }

    int rows = 0;
    int entries = 0;
    TimeOurs(windows, presenter, rows);
    TimePeer(Variables::PdcName, Variables::LdapPath, entries);
    std::vector<double> ours;
    std::vector<double> peer;
    for (int run = 0; run < kRuns; ++run) {
        ours.push_back(TimeOurs(windows, presenter, rows));
        peer.push_back(TimePeer(Variables::PdcName, Variables::LdapPath, entries));
        std::printf("run %d: ours %.0f ms (%d rows), peer %.0f ms (%d entries)\n", run + 1,
                    ours.back(), rows, peer.back(), entries);
        if (rows != kExpectedRows || entries != kExpectedRows) {
            std::fprintf(stderr, "bench_search-tool: expected %d rows and entries\n", kExpectedRows);
            return 1;
        }
    }
    int read = 0;
    double searchMs = 0;
    const double readsMs = TimeReadsAlone(read, searchMs);
    std::printf("without the window: search with the row attributes %.0f ms, rows read from its answer %.0f ms (%d entries)\n",
                searchMs, readsMs, read);
    const double oursMs = Median(ours);
    const double peerMs = Median(peer);
    std::printf("search-tool ours=%.0fms peer=%.0fms ratio=%.2f\n", oursMs, peerMs, oursMs / peerMs);
    return 0;
}
