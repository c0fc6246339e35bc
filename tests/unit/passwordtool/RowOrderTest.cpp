#include "passwordtool/RowOrder.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace PasswordTool;

namespace {

UserRow Named(const char* id, const char* lastName)
{
    UserRow row;
    row.caption = QString::fromUtf8(id);
    row.further[UserRow::LastName] = QString::fromUtf8(lastName);
    return row;
}

QStringList Ids(const std::vector<UserRow>& rows, const std::vector<int>& order)
{
    QStringList ids;
    for (int i : order)
        ids << rows[std::size_t(i)].caption;
    return ids;
}

// The user's language for the scope of a test.
class FrenchLocale {
public:
    FrenchLocale() { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); }
    ~FrenchLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

} // namespace

TEST(RowOrder, NamesSortByTheUsersLanguageBothWays)
{
    const FrenchLocale french;
    const std::vector<UserRow> rows = {
        Named("ezoe", "Zo\xc3\xa9"),     Named("anne1", "anne"), Named("emile", "\xc3\x89mile"),
        Named("anne2", "Anne"),          Named("bob", "Bob"),    Named("olga", "\xd0\x9f\xd0\xb5\xd1\x82\xd1\x80\xd0\xbe\xd0\xb2\xd0\xb0"),
    };
    // Émile among the E, before Zoé; anne and Anne equal, in their order; Cyrillic after Latin.
    EXPECT_EQ(Ids(rows, RowOrder(rows, 1, false)),
              (QStringList{"anne1", "anne2", "bob", "emile", "ezoe", "olga"}));
    // Descending turns the order over, and equal rows still keep theirs.
    EXPECT_EQ(Ids(rows, RowOrder(rows, 1, true)),
              (QStringList{"olga", "ezoe", "emile", "bob", "anne1", "anne2"}));
    EXPECT_LT(CompareUserRows(rows[2], rows[0], 1, RowCollator()), 0);
    EXPECT_EQ(CompareUserRows(rows[1], rows[3], 1, RowCollator()), 0);
}

TEST(RowOrder, ComparesTheClickedColumn)
{
    UserRow first;
    first.caption = QStringLiteral("zz");
    first.further[UserRow::LastName] = QStringLiteral("Alpha");
    first.further[UserRow::Container] = QStringLiteral("Zeta");
    first.further[UserRow::DistinguishedName] = QStringLiteral("CN=a,OU=Zeta,DC=x");
    UserRow second;
    second.caption = QStringLiteral("aa");
    second.further[UserRow::LastName] = QStringLiteral("Beta");
    second.further[UserRow::Container] = QStringLiteral("Alpha");
    second.further[UserRow::DistinguishedName] = QStringLiteral("CN=b,OU=Alpha,DC=x");
    const QCollator collator = RowCollator();

    EXPECT_GT(CompareUserRows(first, second, 0, collator), 0);
    EXPECT_LT(CompareUserRows(first, second, 1, collator), 0);
    EXPECT_EQ(CompareUserRows(first, second, 2, collator), 0);
    // The container column compares container names, not whole names.
    EXPECT_GT(CompareUserRows(first, second, 3, collator), 0);

    // The state column: the most pressing state first, unknown last.
    first.state.known = true;
    second.state.known = second.state.lockedOut = true;
    EXPECT_GT(CompareUserRows(first, second, kStateColumn, collator), 0);
    first.state.disabled = true;
    EXPECT_LT(CompareUserRows(first, second, kStateColumn, collator), 0);
    EXPECT_GT(CompareUserRows(UserRow {}, first, kStateColumn, collator), 0);
    EXPECT_EQ(Ids({first, second, UserRow {}}, RowOrder({first, second, UserRow {}}, kStateColumn, true)),
              (QStringList{"", "aa", "zz"}));
}
