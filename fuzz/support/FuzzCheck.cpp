/*
 * Writes each input's bytes to a scratch file named from the folder, the process id and the
 * suffix, so calls with the same suffix truncate and reuse one path. Every path is recorded in a
 * function-local set that one exit handler walks to delete them. A failed open or short write
 * aborts through fail.
 */
#include "FuzzCheck.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cstdlib>
#include <unistd.h>

namespace Fuzz {

namespace {
QSet<QString>& scratchFiles()
{
    static QSet<QString> files;
    return files;
}
} // namespace

QString scratchFile(const char* suffix, const QByteArray& bytes)
{
    // /dev/shm keeps the many rewrites off the disk.
    const QString folder = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    const QString path =
        QStringLiteral("%1/vesk-fuzz-%2%3").arg(folder).arg(qint64(getpid())).arg(QString::fromLatin1(suffix));
    // The set is empty only before the first insert, so the handler is registered once.
    if (scratchFiles().isEmpty())
        std::atexit([] {
            for (const QString& p : scratchFiles()) QFile::remove(p);
        });
    scratchFiles().insert(path);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fail("cannot write the scratch file " + path.toStdString());
    return path;
}

} // namespace Fuzz
