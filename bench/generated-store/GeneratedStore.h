#pragma once
// A log store of 20,000 logs, about 1 GB, for benchmarks: three users' logs for every
// computer's log, sizes drawn from one exponential law (200 bytes to 2 MB), the same on
// every run.

#include <QString>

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

} // namespace GeneratedStore
