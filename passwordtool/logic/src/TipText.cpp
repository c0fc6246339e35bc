/*
 * Builds the list's tooltip, one line per field plus the account state, and the row-count text
 * with grouped thousands.
 */
#include "passwordtool/TipText.h"

#include "passwordtool/ToolTexts.h"

namespace PasswordTool {

QString InfoTipText(const UserRow* row, bool french)
{
    // No row under the pointer gives an empty tooltip.
    if (!row)
        return {};
    const QStringList lines = {
        Pick(Texts::TipFullName, french).arg(row->text(UserRow::FullName)),
        Pick(Texts::TipId, french).arg(row->caption),
        Pick(Texts::TipTitle, french).arg(row->text(UserRow::Title)),
        Pick(Texts::TipFirstName, french).arg(row->text(UserRow::FirstName)),
        Pick(Texts::TipLastName, french).arg(row->text(UserRow::LastName)),
        Pick(Texts::TipMail, french).arg(row->text(UserRow::Mail)),
        Pick(Texts::TipDn, french).arg(row->text(UserRow::DistinguishedName)),
        StateTipLine(row->state, french),
    };
    return lines.join(QLatin1Char('\n'));
}

QString RowCountText(int rows, bool french)
{
    // Thousands apart: a no-break space in French, a comma in English.
    QString digits = QString::number(rows);
    const QChar separator = french ? QChar(0x00A0) : QLatin1Char(',');
    // Grouping runs from the right: 1234567 becomes "1,234,567". The digit test keeps a separator
    // from following a minus sign, so -123 stays as it is.
    for (qsizetype at = digits.size() - 3; at > 0 && digits.at(at - 1).isDigit(); at -= 3)
        digits.insert(at, separator);
    return Pick(Texts::RowCount, french).arg(digits);
}

} // namespace PasswordTool
