/*
 * Generates a store of kLogs logs under USERS and COMPUTERS that comes out the same on every run,
 * measures folder sizes, and lets a benchmark regenerate its store in a low-priority copy of
 * itself. Make draws every size and every line from one generator seeded with a constant.
 * IsComputer and LogName decide which indices are computers and what each file is called, and
 * SessionLines uses the same rule to name the other side of each session. OpenOrMakeSessionStore
 * relies on main calling GenerateIfAsked first, because the child it starts is passed --generate
 * and the folder.
 */
#include "GeneratedStore.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace GeneratedStore {
namespace {

// This value only sets the mean of the size law, so the total written lands near 2^30 bytes but
// not exactly on it.
constexpr qint64 kTotalBytes = qint64(1) << 30;

bool IsComputer(int i)
{
    // One index in four is a computer (3, 7, 11 and so on), which gives 5,000 computers and 15,000
    // users out of 20,000 logs.
    return i % 4 == 3;
}

QString LogName(int i)
{
    return IsComputer(i) ? QStringLiteral("PC-%1").arg(i, 5, 10, QLatin1Char('0'))
                         : QStringLiteral("user%1").arg(i, 5, 10, QLatin1Char('0'));
}

// Session log lines: date, time, event, account, computer, address.
QByteArray EventLines(std::mt19937& random, qint64 bytes)
{
    static const char* const events[] = { "Ouverture de session", "Fermeture de session",
                                          "Verrouillage de la station", "Deverrouillage de la station",
                                          "Connexion distante", "Deconnexion distante" };
    // Whole lines are appended until the size is reached, so the result can exceed bytes by up to
    // one line, and the reserve covers that extra line.
    QByteArray out;
    out.reserve(bytes + 160);
    char line[200];
    while (out.size() < bytes) {
        // The date, time, event and address fields take different bit ranges of this one draw,
        // while the account, computer and session number each take a draw of their own.
        const unsigned r = random();
        const int n = std::snprintf(line, sizeof line,
                                    "[%02u/%02u/2015 %02u:%02u:%02u] %s CORP\\u%05u sur PC-%04u "
                                    "(10.%u.%u.%u) session %u\r\n",
                                    1 + r % 28, 1 + (r >> 5) % 12, (r >> 9) % 24, (r >> 14) % 60,
                                    (r >> 20) % 60, events[(r >> 26) % 6], unsigned(random() % 30000),
                                    unsigned(random() % 2000), (r >> 3) % 256, (r >> 11) % 256,
                                    (r >> 19) % 256, unsigned(random() % 100000));
        out.append(line, n);
    }
    return out;
}

// The recorder's lines for log i, day after day from 1 January 2015: a user's log names many
// computers, a computer's log many users; most logons have their logoff.
QByteArray SessionLines(std::mt19937& random, qint64 bytes, int i)
{
    QByteArray out;
    out.reserve(bytes + 400);
    char line[200];
    const QByteArray self = LogName(i).toLatin1();
    QDate day(2015, 1, 1);
    // A default QDate is null, so it differs from the first day and the first pass always writes a
    // day line.
    QDate written;
    while (out.size() < bytes) {
        const unsigned r = random();
        // Half the draws move on to the next day, so a day holds two sessions on average.
        if (r % 2 == 0)
            day = day.addDays(1);
        if (day != written) {
            written = day;
            out.append(line, std::snprintf(line, sizeof line, "### %02d/%02d/%04d ###\r\n", day.day(), day.month(),
                                           day.year()));
        }
        // Picks one of kLogs / 4 slots; multiplying by four and adding an offset names a log of
        // the other kind, plus 3 for a computer or plus 0 to 2 for a user. For example, slot 12
        // with offset 2 gives user00050, and slot 12 gives PC-00051.
        const unsigned other = unsigned(random() % (kLogs / 4));
        char otherName[16];
        if (IsComputer(i))
            std::snprintf(otherName, sizeof otherName, "user%05u", other * 4 + (r >> 1) % 3);
        else
            std::snprintf(otherName, sizeof otherName, "PC-%05u", other * 4 + 3);
        const char* computer = IsComputer(i) ? self.constData() : otherName;
        const char* user = IsComputer(i) ? otherName : self.constData();
        // About 1 logon in 25 is marked [LOGON.], another 1 in 25 is marked [LOGON_], and the
        // other 23 are plain [LOGON].
        const char* marker = (r >> 3) % 25 == 0 ? "[LOGON.]" : (r >> 3) % 25 == 1 ? "[LOGON_]" : "[LOGON]";
        out.append(line, std::snprintf(line, sizeof line,
                                       "%s %02d/%02d/%04d %02u:%02u:%02u Server=\"DC1\" Computer=\"%s\" User=\"%s\"\r\n",
                                       marker, day.day(), day.month(), day.year(), 7 + (r >> 8) % 3,
                                       (r >> 10) % 60, (r >> 16) % 60, computer, user));
        // Nine sessions in ten get a logoff, timed between 12:00 and 18:59, after a logon between
        // 07:00 and 09:59.
        if ((r >> 22) % 10 != 0)
            out.append(line, std::snprintf(line, sizeof line,
                                           "[LOGOFF] %02d/%02d/%04d %02u:%02u:%02u Server=\"DC1\" Computer=\"%s\" "
                                           "User=\"%s\"\r\n",
                                           day.day(), day.month(), day.year(), 12 + (r >> 26) % 7,
                                           (r >> 4) % 60, (r >> 12) % 60, computer, user));
    }
    return out;
}

} // namespace

void Make(const QString& root, LineShape shape)
{
    std::mt19937 random(2015);
    // A rate of kLogs / kTotalBytes gives a mean of 2^30 / 20,000, about 53,700 bytes per log.
    std::exponential_distribution<double> sizes(double(kLogs) / double(kTotalBytes));
    QDir().mkpath(root + "/USERS");
    QDir().mkpath(root + "/COMPUTERS");
    for (int i = 0; i < kLogs; ++i) {
        // Sizes are clamped to between 200 bytes and 2 << 20, which is 2 MiB.
        const qint64 size = std::clamp<qint64>(qint64(sizes(random)), 200, 2 << 20);
        const QString path = root + (IsComputer(i) ? QStringLiteral("/COMPUTERS/") : QStringLiteral("/USERS/")) +
                             LogName(i) + QStringLiteral(".LOG");
        QFile file(path);
        // Sizes and contents share one generator, so the number of draws a log's lines use shifts
        // every later size, and the two line shapes therefore give different size sequences.
        const QByteArray content = shape == LineShape::Events ? EventLines(random, size) : SessionLines(random, size, i);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
    }
}

qint64 FolderBytes(const QString& folder)
{
    qint64 total = 0;
    // Counts only the files directly inside the folder; a missing folder sums to 0.
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files))
        total += info.size();
    return total;
}

bool GenerateIfAsked(const QStringList& arguments)
{
    // Matches only the exact form program, --generate, folder, which is how OpenOrMakeSessionStore
    // starts the child.
    if (arguments.size() != 3 || arguments[1] != QLatin1String("--generate"))
        return false;
    Make(arguments[2], LineShape::Sessions);
    return true;
}

QString OpenOrMakeSessionStore(const QStringList& arguments, const QString& temporaryTemplate,
                               std::optional<QTemporaryDir>& temporary)
{
    // With no folder named, a temporary one is made from the template; the caller's optional owns
    // it, so it outlives this call.
    if (arguments.size() < 2)
        temporary.emplace(temporaryTemplate);
    const QString root = arguments.size() > 1 ? arguments[1] : temporary->path();
    if (!QFileInfo::exists(root + "/USERS")) {
        std::printf("generating %d logs in %s\n", kLogs, qPrintable(root));
        std::fflush(stdout);
        // At a low priority: the machine is shared.
        if (QProcess::execute(QStringLiteral("nice"), {QStringLiteral("-n"), QStringLiteral("10"),
                                                       QCoreApplication::applicationFilePath(),
                                                       QStringLiteral("--generate"), root}) != 0) {
            // Any nonzero result ends up here, whether the child failed to start, crashed or
            // exited on a write failure.
            std::fprintf(stderr, "generation failed\n");
            return {};
        }
    }
    std::printf("store: %.0f MB\n", (FolderBytes(root + "/USERS") + FolderBytes(root + "/COMPUTERS")) / 1e6);
    return root;
}

} // namespace GeneratedStore
