// bench_search-tool: the tool's own search path against ldapsearch.
//   first page: click on the search button with "*" until the first rows are painted,
//         against ldapsearch -E pr=1000/prompt told to stop at the second page's prompt
//   whole list: the same click until the last row is listed and painted (search, busy
//         window, one row per entry of the answer), against the whole paged ldapsearch
//         of the same attributes (the six facts and the five of the account state)
//   sort: a click on a column header over the whole list, until it is painted again
//   memory: the process's peak resident size over the first whole list, beside the
//         size of the LDIF ldapsearch prints for the listed attributes
// Each side runs once to warm up (tickets, server caches), then --runs times (5); the
// medians are compared. Run inside the test domain's namespace.
//   bench_search-tool [--users N] [--ou OU=Bulk] [--runs 5]
// --users is the number of users the OU holds (2,000 in the test domain).

#include "ModalPresenter.h"
#include "ProgramWindows.h"
#include "UserListModel.h"
#include "Variables.h"

#include "passwordtool/ConfigFile.h"
#include "passwordtool/SearchRows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPeerPageSize = 1000;

struct Options {
    int users = 2000;
    QString ou = QStringLiteral("OU=Bulk");
    int runs = 5;
};

bool ParseOptions(const QStringList& arguments, Options& options)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        if (i + 1 >= arguments.size())
            return false;
        const QString value = arguments[++i];
        bool ok = true;
        if (name == QLatin1String("--users"))
            options.users = value.toInt(&ok);
        else if (name == QLatin1String("--ou"))
            options.ou = value;
        else if (name == QLatin1String("--runs"))
            options.runs = value.toInt(&ok);
        else
            return false;
        if (!ok || options.users <= 0 || options.runs <= 0)
            return false;
    }
    return true;
}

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

double ElapsedMs(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), 0 when unknown.
long StatusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// Starts the peak resident size afresh from the present one.
void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The first rows shown, since the timer started: taken after the events queued
// behind the first rows' arrival, the view's repaint among them.
class FirstRowsShown : public QObject {
public:
    FirstRowsShown(const UserListModel& model, const QElapsedTimer& timer) : timer_(timer)
    {
        connect(&model, &QAbstractItemModel::rowsInserted, this, [this] {
            if (!seen_) {
                seen_ = true;
                QMetaObject::invokeMethod(this, [this] { ms = ElapsedMs(timer_); }, Qt::QueuedConnection);
            }
        });
    }
    double ms = -1;

private:
    const QElapsedTimer& timer_;
    bool seen_ = false;
};

struct OursRun {
    double firstRowsMs = -1;
    double wholeMs = 0;
    int rows = 0;
};

OursRun TimeOurs(ProgramWindows& windows, SilentPresenter& presenter)
{
    TFichePrincipale& fiche = windows.FichePrincipale;
    fiche.ERecherche->setText(QStringLiteral("*"));
    QEventLoop untilListed;
    QObject::connect(&fiche, &TFichePrincipale::searchFinished, &untilListed, &QEventLoop::quit);
    QElapsedTimer timer;
    FirstRowsShown firstRows(*fiche.Utilisateurs, timer);
    timer.start();
    fiche.btnRechercher->click();
    untilListed.exec();            // the search and its walk run on the directory worker
    QApplication::processEvents(); // the last row painted
    OursRun run;
    run.wholeMs = ElapsedMs(timer);
    QApplication::processEvents(); // the first rows' mark, when the list came in one go
    run.firstRowsMs = firstRows.ms;
    run.rows = presenter.failed ? -1 : fiche.Utilisateurs->rowCount();
    return run;
}

struct PeerRun {
    double ms = 0;
    int entries = -1;
    qint64 bytes = 0; // what ldapsearch printed: the LDIF of the listed attributes
};

// ldapsearch of the row attributes, its output counted as it comes (never kept
// whole, so that it does not weigh on this process's peak). firstPageOnly: it
// prompts after each page (-E pr=…/prompt) and is answered "0" at once, which
// ends it after the first page (a prompt waited for would sit in its buffered
// output, and -z does not end a paged search: the controller applies it per page).
PeerRun TimePeer(const QString& host, const QString& base, bool firstPageOnly)
{
    QStringList arguments {QStringLiteral("-Y"), QStringLiteral("GSSAPI"), QStringLiteral("-Q"),
                           QStringLiteral("-LLL"), QStringLiteral("-E"),
                           QStringLiteral("pr=%1/%2").arg(kPeerPageSize).arg(
                               firstPageOnly ? QStringLiteral("prompt") : QStringLiteral("noprompt"))};
    arguments << QStringLiteral("-H") << QStringLiteral("ldap://") + host << QStringLiteral("-b") << base
              << StarFilter();
    arguments += QString::fromLatin1(PasswordTool::kRowAttributes).split(QLatin1Char(';'));

    PeerRun run;
    int entries = 0;
    bool prompted = false;
    QByteArray promptTail;
    QByteArray tail = "\n"; // the output's start counts as a line's start
    QProcess search;
    QElapsedTimer timer;
    const auto drain = [&] {
        const QByteArray chunk = search.readAllStandardOutput();
        run.bytes += chunk.size();
        const QByteArray joined = tail + chunk;
        entries += static_cast<int>(joined.count("\ndn: ") + joined.count("\ndn:: "));
        tail = joined.right(5);
        // A mark split between two chunks is counted in the second only.
        entries -= static_cast<int>(tail.count("\ndn: ") + tail.count("\ndn:: "));
        // The prompt ends the output; kept whole even when split between two chunks.
        promptTail = (promptTail + chunk).right(64);
        prompted = prompted || promptTail.contains("Press [size] Enter");
    };
    QObject::connect(&search, &QProcess::readyReadStandardOutput, drain);
    timer.start();
    search.start(QStringLiteral("ldapsearch"), arguments);
    if (firstPageOnly)
        search.write("0\n");
    search.closeWriteChannel();
    search.waitForFinished(600000);
    run.ms = ElapsedMs(timer);
    drain();
    entries += static_cast<int>(tail.count("\ndn: ") + tail.count("\ndn:: "));
    // Stopped at the prompt, ldapsearch ends with 1.
    const bool ok = search.exitStatus() == QProcess::NormalExit
                    && (search.exitCode() == 0 || (firstPageOnly && prompted && search.exitCode() == 1));
    run.entries = ok ? entries : -1;
    if (!ok)
        std::fprintf(stderr, "ldapsearch: %s\n", search.readAllStandardError().constData());
    return run;
}

// A click on the header of column, until the list is painted again.
double TimeSortClick(TFichePrincipale& fiche, int column)
{
    QHeaderView* header = fiche.LVUtilisateurs->header();
    const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
    QApplication::processEvents();
    return ElapsedMs(timer);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Options options;
    if (!ParseOptions(application.arguments(), options)) {
        std::fprintf(stderr, "usage: bench_search-tool [--users N] [--ou OU=Bulk] [--runs 5]\n");
        return 2;
    }
    const int firstPage = std::min(options.users, kPeerPageSize);

    QTemporaryDir folder;
    {
        QFile config(folder.filePath(QStringLiteral("VeskPasswords.cfg")));
        if (!config.open(QIODevice::WriteOnly))
            return 1;
        config.write("LDAPPath=" + options.ou.toUtf8() + ",%LDAP_DOMAIN%\n");
    }
    SilentPresenter presenter;
    ProgramWindows windows(presenter, folder.path());
    TFichePrincipale& fiche = windows.FichePrincipale;
    fiche.show();
    if (fiche.DiscoveryRunning()) {
        QEventLoop untilFound;
        QObject::connect(&fiche, &TFichePrincipale::discoveryFinished, &untilFound, &QEventLoop::quit);
        untilFound.exec();
    }
    if (Variables::PdcName.isEmpty()) {
        std::fprintf(stderr, "bench_search-tool: no domain controller found; run it inside the "
                             "test domain (scripts/testdomain exec ...)\n");
        return 1;
    }
    const auto expect = [&](int rows, int entries, int wanted) {
        if (rows == wanted && entries == wanted)
            return true;
        std::fprintf(stderr, "bench_search-tool: expected %d rows and entries under %s, got %d and %d\n",
                     wanted, qPrintable(Variables::LdapPath), rows, entries);
        return false;
    };

    // The warm-up run of ours is also the one whose memory is measured: nothing
    // was listed before it.
    const long idleKb = StatusKb("VmRSS");
    ResetPeak();
    const OursRun warm = TimeOurs(windows, presenter);
    const long peakKb = StatusKb("VmHWM");
    const PeerRun warmPeer = TimePeer(Variables::PdcName, Variables::LdapPath, false);
    TimePeer(Variables::PdcName, Variables::LdapPath, true);
    if (!expect(warm.rows, warmPeer.entries, options.users))
        return 1;

    std::vector<double> oursFirst, peerFirst, oursWhole, peerWhole;
    for (int run = 0; run < options.runs; ++run) {
        const OursRun ours = TimeOurs(windows, presenter);
        const PeerRun whole = TimePeer(Variables::PdcName, Variables::LdapPath, false);
        const PeerRun first = TimePeer(Variables::PdcName, Variables::LdapPath, true);
        oursFirst.push_back(ours.firstRowsMs);
        oursWhole.push_back(ours.wholeMs);
        peerFirst.push_back(first.ms);
        peerWhole.push_back(whole.ms);
        std::printf("run %d: first rows ours %.0f ms, peer %.0f ms (%d entries); whole list ours %.0f ms "
                    "(%d rows), peer %.0f ms (%d entries)\n",
                    run + 1, ours.firstRowsMs, first.ms, first.entries, ours.wholeMs, ours.rows, whole.ms,
                    whole.entries);
        std::fflush(stdout);
        if (!expect(ours.rows, whole.entries, options.users) || !expect(firstPage, first.entries, firstPage)
            || ours.firstRowsMs < 0)
            return 1;
    }

    // Sorts over the last whole list: the name column, the same again (descending),
    // then the last name column.
    std::vector<double> sorts;
    for (int column : {0, 0, 1})
        sorts.push_back(TimeSortClick(fiche, column));
    std::printf("sort by a header click over %d rows: %.0f ms, %.0f ms (again, descending), %.0f ms "
                "(another column)\n",
                fiche.Utilisateurs->rowCount(), sorts[0], sorts[1], sorts[2]);
    const double sortMs = *std::max_element(sorts.begin(), sorts.end());

    const double ldifMb = static_cast<double>(warmPeer.bytes) / (1024.0 * 1024.0);
    const double peakMb = static_cast<double>(peakKb) / 1024.0;
    const double idleMb = static_cast<double>(idleKb) / 1024.0;
    std::printf("memory: peak %.1f MB over the first whole list, %.1f MB before it (growth %.1f MB); "
                "LDIF of the listed attributes %.1f MB\n",
                peakMb, idleMb, peakMb - idleMb, ldifMb);
    std::printf("search-tool-memory ours=%.1fMB peer=%.1fMB ratio=%.2f (growth %.2f)\n", peakMb, ldifMb,
                peakMb / ldifMb, (peakMb - idleMb) / ldifMb);
    std::printf("search-tool-sort ours=%.0fms (slowest of three clicks)\n", sortMs);
    const double firstOurs = Median(oursFirst), firstPeer = Median(peerFirst);
    std::printf("search-tool-first-page ours=%.0fms peer=%.0fms ratio=%.2f\n", firstOurs, firstPeer,
                firstOurs / firstPeer);
    const double wholeOurs = Median(oursWhole), wholePeer = Median(peerWhole);
    std::printf("search-tool ours=%.0fms peer=%.0fms ratio=%.2f\n", wholeOurs, wholePeer,
                wholeOurs / wholePeer);
    return 0;
}
