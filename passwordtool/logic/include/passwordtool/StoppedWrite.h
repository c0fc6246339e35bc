#pragma once

// A password write given up with Stop after it was sent: the controller may
// have recorded it all the same. What the account says afterwards tells.

#include <QString>

namespace PasswordTool {

// Read with the account before the write and again after the stop.
inline constexpr char kWriteMarkAttributes[] = "pwdLastSet;uSNChanged";

struct WriteMarks {
    QString pwdLastSet;
    QString usnChanged;
};

enum class StoppedWriteVerdict { Changed, NotChanged, Unknown };

// Unknown when either reading is missing. The object changed at all
// (uSNChanged) and its password with it: a new pwdLastSet, or 0 when the
// change at the next logon was asked.
StoppedWriteVerdict JudgeStoppedWrite(const WriteMarks& before, const WriteMarks& after,
                                      bool mustChangeAsked);

} // namespace PasswordTool
