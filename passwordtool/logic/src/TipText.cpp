#include "passwordtool/TipText.h"

#include "passwordtool/ToolTexts.h"

namespace PasswordTool {

QString InfoTipText(const UserRow* row, bool french)
{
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
    };
    return lines.join(QLatin1Char('\n'));
}

} // namespace PasswordTool
