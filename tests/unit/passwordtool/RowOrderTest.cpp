#include "passwordtool/RowOrder.h"

#include <gtest/gtest.h>

using namespace PasswordTool;

namespace {

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

TEST(RowOrder, FoldsOnlyAsciiLetters)
{
    struct Case {
        const char* first;
        const char* second;
        int sign;
    };
    const Case cases[] = {
        {"anne", "Anne", 0},
        {"", "", 0},
        {"a", "B", -1},           // folded: A < B
        {"_", "a", 1},            // '_' (0x5F) sorts after the folded 'A' (0x41)
        {"Zo\xc3\xa9", "\xc3\x89mile", -1}, // É is not folded: it sorts after Z
        {"\xc3\xa9", "\xc3\x89", 1},        // é and É stay apart
        {"ab", "abc", -1},
        {"abc", "ab", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        EXPECT_EQ(Sign(CompareFoldedAscii(QString::fromUtf8(c.first), QString::fromUtf8(c.second))),
                  c.sign);
    }
    // The first differing pair decides by its difference, else the lengths.
    EXPECT_EQ(CompareFoldedAscii(QStringLiteral("a"), QStringLiteral("C")), 'A' - 'C');
    EXPECT_EQ(CompareFoldedAscii(QStringLiteral("ab"), QStringLiteral("abcd")), -2);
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

    EXPECT_GT(CompareUserRows(first, second, 0), 0);
    EXPECT_LT(CompareUserRows(first, second, 1), 0);
    EXPECT_EQ(CompareUserRows(first, second, 2), 0);
    // The container column compares container names, not whole names.
    EXPECT_GT(CompareUserRows(first, second, 3), 0);

    // The state column: the most pressing state first, unknown last.
    first.state.known = true;
    second.state.known = second.state.lockedOut = true;
    EXPECT_GT(CompareUserRows(first, second, kStateColumn), 0);
    first.state.disabled = true;
    EXPECT_LT(CompareUserRows(first, second, kStateColumn), 0);
    EXPECT_GT(CompareUserRows(UserRow {}, first, kStateColumn), 0);
}
