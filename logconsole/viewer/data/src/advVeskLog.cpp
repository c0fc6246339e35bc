/*
 * Sets up how a .log file is coloured: the file filter and extension, the comment markers with
 * their italic style, the bold number style, and five style groups in order. These are three bold
 * keyword groups for logon, logoff and info words, one group for double-quoted text, and one for
 * symbols. keywordGroup builds each keyword group.
 */
#include "viewer/advVeskLog.h"

namespace {
const QColor White(255, 255, 255);
const QColor Black(0, 0, 0);
const QColor Navy(0, 0, 128);
const QColor Green(0, 128, 0);
const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);
const QColor Teal(0, 128, 128);

// Every group made here is a keyword group in bold; only the text and background colours differ.
StyleGroup keywordGroup(const QString& info, QStringList words, QColor text, QColor background)
{
    StyleGroup g;
    g.Info = info;
    g.StyleType = stKeyword;
    g.Font = {text, {FontStyle::Bold}};
    g.BGColor = background;
    g.KeyWords = std::move(words);
    return g;
}
}  // namespace

TAdvVeskLogMemoStyler::TAdvVeskLogMemoStyler()
{
    Version = QStringLiteral("1.0");
    Description = QStringLiteral("LOG Files (LOG)");
    Filter = QStringLiteral("LOG Files (*.log)|*.log");
    DefaultExtension = QStringLiteral(".log");
    StylerName = QStringLiteral("LOG Files");
    Extensions = QStringLiteral("log");
    MultiCommentLeft = QStringLiteral("{");
    MultiCommentRight = QStringLiteral("}");
    LineComment = QStringLiteral("//");
    CommentStyle = {Navy, White, {FontStyle::Italic}};
    NumberStyle = {Black, White, {FontStyle::Bold}};

    // Three spellings of the logon marker share one group, so each shows white on green.
    AllStyles.append(keywordGroup(QStringLiteral("Logon"),
                                  {QStringLiteral("[LOGON]"), QStringLiteral("[LOGON.]"),
                                   QStringLiteral("[LOGON_]")},
                                  White, Green));
    AllStyles.append(keywordGroup(QStringLiteral("Logoff"), {QStringLiteral("[LOGOFF]")}, White, Red));
    AllStyles.append(keywordGroup(QStringLiteral("Info"),
                                  {QStringLiteral("Server="), QStringLiteral("Computer="),
                                   QStringLiteral("User=")},
                                  Blue, White));

    StyleGroup quote;
    quote.Info = QStringLiteral("Double Quote");
    quote.StyleType = stBracket;
    quote.Font = {Green, {FontStyle::Italic}};
    quote.BGColor = White;
    // Character 34 both opens and closes the bracket, so quoted text shows green italic on white.
    quote.BracketStart = QChar(34);
    quote.BracketEnd = QChar(34);
    AllStyles.append(quote);

    StyleGroup symbols;
    symbols.Info = QStringLiteral("LOG Symbols");
    symbols.StyleType = stSymbol;
    symbols.Font = {Teal, {FontStyle::Bold}};
    symbols.BGColor = White;
    symbols.Symbols = QStringLiteral("###");
    AllStyles.append(symbols);
}
