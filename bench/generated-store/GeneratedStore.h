#pragma once
// A log store of 20,000 logs, about 1 GB, for benchmarks: three users' logs for every
// computer's log, sizes drawn from one exponential law (200 bytes to 2 MB), the same on
// every run.

#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace GeneratedStore {

inline constexpr int kLogs = 20000;

enum class LineShape {
    Events,   // "[dd/mm/2015 hh:mm:ss] <event> CORP\uNNNNN sur PC-NNNN (address) session N"
    Sessions, // the recorder's lines: "###" day lines, [LOGON] / [LOGOFF] with Server=, Computer=, User=
};

// Writes USERS/userNNNNN.LOG and COMPUTERS/PC-NNNNN.LOG below root; exits on a write failure.
void Make(const QString& root, LineShape shape);

// Bytes of the files directly in a folder.
qint64 FolderBytes(const QString& folder);

// The session-line store a benchmark runs on, for its main(): the folder its command line
// names, else a new one in `temporary` (made from temporaryTemplate). A store not there yet is
// made by the benchmark's own program run again at a low priority with --generate; main()
// first asks GenerateIfAsked so that such a run only generates. Prints the store's size;
// empty when it could not be made.
bool GenerateIfAsked(const QStringList& arguments);
QString OpenOrMakeSessionStore(const QStringList& arguments, const QString& temporaryTemplate,
                               std::optional<QTemporaryDir>& temporary);

} // namespace GeneratedStore
