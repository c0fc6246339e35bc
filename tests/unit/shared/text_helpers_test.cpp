/*
 * Pins the shared text helpers with table-driven cases: fields split by a separator, file
 * extensions, result-code printing, system and LDAP message texts, LDAP filter escaping,
 * conversion to and from the single-byte ANSI and OEM code pages, ASCII-only case changes, and
 * replacing the first %1 marker. Each case calls one helper directly and compares the result. The
 * tables therefore also record what each helper gives on empty, missing, out-of-range and
 * unmappable input.
 */
#include "shared/Utils.h"

#include "platform/result_codes.h"

#include "text_codecs.h"

#include <gtest/gtest.h>

using namespace Utils;

TEST(FieldHelpers, CountsFieldsNotSeparators)
{
    // An empty text has no field at all, but a trailing separator adds an empty last field: "a;b;"
    // counts a, b and the empty text after the last ';'.
    EXPECT_EQ(FieldCount(""), 0);
    EXPECT_EQ(FieldCount("abc"), 1);
    EXPECT_EQ(FieldCount("a;b;"), 3);
    EXPECT_EQ(CountChar("OU=Sales,DC=corp", ','), 2);
}

// One ExtractField case: the text, its separator, the 1-based field number and the field expected
// back.
struct FieldCase {
    const char* text;
    char sep;
    int n;
    const char* expected;
};

TEST(FieldHelpers, ExtractFieldTable)
{
    // Field numbers are 1-based, and 0, negatives and numbers past the last field give an empty
    // text. The exception is a text with no separator at all, which comes back whole for any
    // number, 0 included.
    const FieldCase cases[] = {
        {"a;b;c", ';', 1, "a"},
        {"a;b;c", ';', 2, "b"},
        {"a;b;c", ';', 3, "c"},
        {"a;b;c", ';', 4, ""},
        {"a;b;c", ';', 0, ""},
        {"a;b;c", ';', -1, ""},
        {"abc", ';', 1, "abc"},
        {"abc", ';', 3, "abc"},   // no separator: the whole text for any index
        {"abc", ';', 0, "abc"},
        {";b", ';', 1, ""},
        {";b", ';', 2, "b"},
        {"a;", ';', 2, ""},
        {"a;;c", ';', 2, ""},
        {"a;;c", ';', 3, "c"},
        {"OU=Sales,DC=corp", ',', 1, "OU=Sales"},
        {"OU=Sales,DC=corp", ',', 2, "DC=corp"},
        {"", ';', 1, ""},
    };
    for (const FieldCase& c : cases) {
        EXPECT_EQ(ExtractField(c.text, QLatin1Char(c.sep), c.n), QString(c.expected))
            << c.text << " field " << c.n;
        // FieldAt takes no separator argument, so it is compared only on the ';' rows.
        if (c.sep == ';') {
            EXPECT_EQ(FieldAt(c.text, c.n), QString(c.expected)) << c.text << " field " << c.n;
        }
    }
}

TEST(FileNames, RemoveExtensionTable)
{
    // Only the text before the last dot survives, so "a.b.LOG" keeps "a.b". A name with no dot, or
    // whose only dot comes first, gives an empty text rather than itself, and "a." gives "a".
    const std::pair<const char*, const char*> cases[] = {
        {"JDOE.LOG", "JDOE"}, {"a.b.LOG", "a.b"}, {"README", ""}, {".LOG", ""},
        {"x", ""},            {"", ""},           {"a.", "a"},    {"PC-01.log", "PC-01"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(RemoveExtension(name), QString(expected)) << name;
}

TEST(ResultCodes, PrintedAsEightCapitalHexDigits)
{
    // Codes are zero-padded to eight uppercase hex digits after 0x, so 0x51 prints as 0x00000051.
    EXPECT_EQ(FormatResultCode(0), "0x00000000");
    EXPECT_EQ(FormatResultCode(0x8007052D), "0x8007052D");
    EXPECT_EQ(FormatResultCode(0x51), "0x00000051");
}

TEST(SystemErrorText, FirstLineOfTheSystemText)
{
    // A code without a message gives nothing.
    EXPECT_EQ(SystemErrorText(0x12345678), "");
    EXPECT_EQ(SystemErrorText(4242), "");
    // A two-line message gives its first line alone.
    EXPECT_EQ(SystemErrorText(1325), "The domain refused the new password.");
    // HRESULTs of the Windows facility read their Windows code's text.
    EXPECT_EQ(SystemErrorText(0x8007052D), SystemErrorText(1325));
    // This HRESULT of the Windows facility is reduced to its Windows code before the lookup, like
    // 0x8007052D above.
    EXPECT_EQ(SystemErrorText(0x80072030), "There is no such object in the directory.");
    EXPECT_FALSE(SystemErrorText(2453).isEmpty());
    EXPECT_FALSE(LdapErrorText(0x51, false).isEmpty()); // LDAP: server down
    EXPECT_FALSE(SystemErrorText(0x8000500D).isEmpty());
    EXPECT_FALSE(SystemErrorText(0x8007202D).isEmpty()); // refused: no confidentiality
    // Each first line must stop before the CR of a CR LF break, not just before the LF.
    for (ResultCode code : {0u, 5u, 1355u, 2453u, 0x52u, 0x8007203Au})
        EXPECT_FALSE(SystemErrorText(code).contains(QLatin1Char('\r'))) << code;
}

TEST(LdapFilter, EscapesWhatWouldChangeTheFilter)
{
    // Each of '*', '(', ')', '\\' and NUL becomes a backslash and two lowercase hex digits, and
    // every other character passes unchanged, non-ASCII letters included. The next-to-last row is
    // a value that, unescaped, would close the filter and add a clause of its own.
    const std::pair<QString, QString> cases[] = {
        {"dupont", "dupont"},
        {"a*b", "a\\2ab"},
        {"(x)", "\\28x\\29"},
        {"back\\slash", "back\\5cslash"},
        {QString(QChar(0)) + "z", "\\00z"},
        {"*)(objectClass=*", "\\2a\\29\\28objectClass=\\2a"},
        {QString::fromUtf8("Zoé"), QString::fromUtf8("Zoé")},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(LdapFilterEscape(value), expected) << value.toStdString();
    // The wildcard variant leaves every '*' as it is and escapes the other special characters the
    // same way, so a run of stars passes untouched.
    EXPECT_EQ(LdapFilterEscapeKeepWildcard("dup*(n)\\"), "dup*\\28n\\29\\5c");
    EXPECT_EQ(LdapFilterEscapeKeepWildcard("*a**b*"), "*a**b*");
}

TEST(AnsiCodePage, Windows1252BothWays)
{
    // Text whose every character the code page holds survives ToAnsi followed by FromAnsi
    // unchanged.
    const QString accented = QString::fromUtf8("CN=Émile Zoé,€");
    const QByteArray ansi = ToAnsi(accented);
    EXPECT_EQ(ansi, QByteArray("CN=\xC9mile Zo\xE9,\x80"));
    EXPECT_EQ(FromAnsi(ansi), accented);
    // ToOem uses another code page than ToAnsi, so the same letter maps to a different byte.
    EXPECT_EQ(ToOem(QString::fromUtf8("É")), QByteArray("\x90"));
    // What the code pages lack becomes '?', one per character.
    EXPECT_EQ(ToAnsi(QString::fromUtf8("Łódź 😀")), QByteArray("?\xF3" "d? ?"));
    EXPECT_EQ(ToOem(QString::fromUtf8("Łé€")), QByteArray("?\x82?"));
    // Decoding maps byte to character one to one, and a byte the code page leaves unassigned comes
    // back as the control character of the same value.
    EXPECT_EQ(FromAnsi(QByteArray("\x8A\x9F\x81")), QString::fromUtf8("ŠŸ\u0081"));
    // Callers that must not lose a name (archive entries) are told when a '?' stands in,
    // and a '?' of the text itself is no loss.
    bool exact = false;
    // Every call writes exact: it goes true, false, true, false here, so no earlier call's result
    // lingers.
    ToAnsi(QString::fromUtf8("é?"), &exact);
    EXPECT_TRUE(exact);
    ToAnsi(QString::fromUtf8("Ł"), &exact);
    EXPECT_FALSE(exact);
    ToOem(QString::fromUtf8("café?"), &exact);
    EXPECT_TRUE(exact);
    ToOem(QString::fromUtf8("€"), &exact);
    EXPECT_FALSE(exact);
}

// One code page for the whole program: what the directory layer sends and what the
// windows, the archive comment and the RTF export write agree on every byte, the five
// bytes windows-1252 leaves unused included (they stand for themselves both ways).
TEST(AnsiCodePage, OneConversionForEveryByte)
{
    // Every nonzero byte must decode to exactly one character and encode back to itself through
    // both the Qt helpers and platform::codecs, so the two layers agree byte for byte.
    for (int b = 1; b < 256; ++b) {
        const QByteArray byte(1, char(b));
        const QString text = FromAnsi(byte);
        ASSERT_EQ(text.size(), 1) << b;
        EXPECT_EQ(platform::codecs::AnsiToUtf8(byte.toStdString()), text.toStdString()) << b;
        EXPECT_EQ(platform::codecs::Utf8ToAnsi(text.toStdString()), byte.toStdString()) << b;
        bool exact = false;
        EXPECT_EQ(ToAnsi(text, &exact), byte) << b;
        EXPECT_TRUE(exact) << b;
    }
    // Each unmappable character becomes one '?' however many UTF-8 bytes it takes, and the plain x
    // after them is kept.
    EXPECT_EQ(platform::codecs::Utf8ToAnsi("\xC5\x81\xF0\x9F\x98\x80x"), "??x");
}

TEST(TextHelpers, AsciiCaseLeavesOtherLettersAlone)
{
    EXPECT_EQ(AsciiUpper(QString::fromUtf8("corp.example-1 éà ß")), QString::fromUtf8("CORP.EXAMPLE-1 éà ß"));
    EXPECT_EQ(AsciiLower(QString::fromUtf8("CORP.Example ÉÀ İ")), QString::fromUtf8("corp.example ÉÀ İ"));
    EXPECT_EQ(AsciiUpper(u'z'), u'Z');
    EXPECT_EQ(AsciiUpper(u'\u00e9'), u'\u00e9');
    EXPECT_EQ(AsciiLower(u'@'), u'@');
}

TEST(TextHelpers, FillFirstIsAPlainReplacement)
{
    // Only the first %1 is replaced, and the value goes in as it is: a %1 or %2 inside it is not
    // expanded again, and a second %1 of the pattern stays. An empty value just removes the
    // marker.
    const std::tuple<QString, QString, QString> cases[] = {
        {"Impossible : %1", "/srv/logs/%2/x", "Impossible : /srv/logs/%2/x"},
        {"%1 et %1", "a%1", "a%1 et %1"},
        {"sans marque", "x", "sans marque"},
        {"%1", "", ""},
    };
    for (const auto& [pattern, value, expected] : cases)
        EXPECT_EQ(FillFirst(pattern, value), expected) << pattern.toStdString();
}
