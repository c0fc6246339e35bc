#pragma once
// The rule set that says what the log viewer colours and how. Plain data: the scanner
// (LogScanner.h) compiles it, the viewer and the RTF writer draw what the scanner returns.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

enum class FontStyle : quint8 { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

// A set of FontStyle flags.
struct FontStyles {
    quint8 bits = 0;
    constexpr FontStyles() = default;
    constexpr FontStyles(std::initializer_list<FontStyle> styles)
    {
        for (FontStyle s : styles) bits |= quint8(s);
    }
    constexpr bool has(FontStyle s) const { return bits & quint8(s); }
    friend constexpr bool operator==(FontStyles, FontStyles) = default;
};

struct CharStyle {
    QColor TextColor = Qt::black;
    QColor BkColor = Qt::white;
    FontStyles Style;
};

enum TStyleType { stKeyword, stBracket, stSymbol, stComment };

// Only the colour and the style flags of a group's font are used.
struct GroupFont {
    QColor Color = Qt::black;
    FontStyles Style;
};

struct StyleGroup {
    QString Info;
    TStyleType StyleType = stKeyword;
    GroupFont Font;
    QColor BGColor = Qt::white;
    QStringList KeyWords;
    QChar BracketStart;
    QChar BracketEnd;
    QString Symbols;
};

// The console's one styler: session-log markers, labels, quoted values and '#'.
class TAdvVeskLogMemoStyler {
public:
    TAdvVeskLogMemoStyler();

    QString Version;
    QString Description;
    QString Filter;
    QString DefaultExtension;
    QString StylerName;
    QString Extensions;
    QString MultiCommentLeft;
    QString MultiCommentRight;
    QString LineComment;
    CharStyle CommentStyle;
    CharStyle NumberStyle;
    QList<StyleGroup> AllStyles;

    // Values the styler base brings and the console leaves as they are.
    QString NumberChars = QStringLiteral("+-.0123456789");
    QString HexIdentifier;
    QString Literal;
};
