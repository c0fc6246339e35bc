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

// The list holds its rows packed; what comes out must be what went in, in any script and at
// any length, and it must sort as plain rows do.
TEST(UserRowStore, GivesBackEveryTextAndStateAndSortsAsPlainRows)
{
    const FrenchLocale french;
    std::vector<UserRow> rows;
    const char* names[] = {"\xc5\x81ukasz", "\xd0\x9e\xd0\xbb\xd1\x8c\xd0\xb3\xd0\xb0", "\xe6\x97\xa5\xe6\x9c\xac",
                           "Zo\xc3\xa9", "", "anne", "\xc3\x89mile"};
    for (int i = 0; i < 3000; ++i) {
        UserRow row;
        row.caption = QStringLiteral("u%1").arg(i);
        for (std::size_t f = 0; f < row.further.size(); ++f)
            row.further[f] = QString::fromUtf8(names[(std::size_t(i) + f) % std::size(names)]) + QString::number(i % 7);
        // Long values (a varint of two bytes and more, and rows that fill a block on their own).
        if (i % 500 == 1)
            row.further[UserRow::Title] = QString(200 + i * 100, QChar(u'\u0416'));
        row.state.known = i % 3 != 0;
        row.state.disabled = i % 5 == 0;
        row.state.lockedOut = i % 7 == 0;
        rows.push_back(row);
    }
    UserRowStore store;
    for (const UserRow& row : rows)
        store.append(row);
    ASSERT_EQ(store.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const UserRow back = store.row(i);
        ASSERT_EQ(back.caption, rows[i].caption) << i;
        ASSERT_EQ(back.further, rows[i].further) << i;
        ASSERT_EQ(MarkOf(back.state), MarkOf(rows[i].state)) << i;
        for (int column = 0; column <= kStateColumn + 4; ++column)
            ASSERT_EQ(store.columnText(i, column), ColumnText(rows[i], column)) << i << " " << column;
    }
    for (int column : {0, 1, 2, 3, kStateColumn, 7})
        for (bool descending : {false, true}) {
            const std::vector<int> order = RowOrder(store, column, descending);
            EXPECT_EQ(order, RowOrder(rows, column, descending)) << column << descending;
            UserRowStore sorted;
            for (const UserRow& row : rows)
                sorted.append(row);
            sorted.reorder(order);
            EXPECT_EQ(sorted.row(0).caption, rows[std::size_t(order[0])].caption);
            EXPECT_EQ(sorted.row(rows.size() - 1).further, rows[std::size_t(order.back())].further);
        }
    store.setState(5, AccountState{.known = true, .lockedOut = true});
    EXPECT_EQ(MarkOf(store.state(5)), StateMark::LockedOut);
    store.clear();
    EXPECT_TRUE(store.empty());
}
