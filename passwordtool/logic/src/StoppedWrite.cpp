/*
 * Judges, after an interrupted password write, whether the write took effect, by comparing the
 * account's marks read before and after.
 */
#include "passwordtool/StoppedWrite.h"

namespace PasswordTool {

StoppedWriteVerdict JudgeStoppedWrite(const WriteMarks& before, const WriteMarks& after,
                                      bool mustChangeAsked)
{
    // Any missing mark gives Unknown.
    if (before.usnChanged.isEmpty() || after.usnChanged.isEmpty() || after.pwdLastSet.isEmpty())
        return StoppedWriteVerdict::Unknown;
    // An unchanged usnChanged means nothing on the object changed.
    if (before.usnChanged == after.usnChanged)
        return StoppedWriteVerdict::NotChanged;
    // Under a must-change request, pwdLastSet "0" counts as new even when it was already 0.
    const bool newPassword = after.pwdLastSet != before.pwdLastSet
                             || (mustChangeAsked && after.pwdLastSet == QLatin1String("0"));
    return newPassword ? StoppedWriteVerdict::Changed : StoppedWriteVerdict::NotChanged;
}

} // namespace PasswordTool
