#pragma once
// Cuts one log line into coloured pieces. No widgets: the viewer paints the pieces and the
// RTF writer writes them, so both show the same colours.

#include "viewer/advVeskLog.h"

#include <QList>
#include <QStringView>
#include <functional>
#include <vector>

// Style of a piece: the four fixed styles, then one per styler group (LogStyle::FirstGroup + index).
namespace LogStyle {
constexpr quint8 Default = 0;
constexpr quint8 Comment = 1;
constexpr quint8 Number = 2;
constexpr quint8 Url = 3;
constexpr quint8 FirstGroup = 4;
}

// What a line leaves open for the next one. Line comments never carry over.
struct ScanState {
    bool inBlockComment = false;
    qint8 bracketGroup = -1;  // index of the open bracket group (quoted text), -1 when none

    friend bool operator==(ScanState, ScanState) = default;
    quint8 pack() const { return quint8((inBlockComment ? 1 : 0) | quint8(bracketGroup + 1) << 1); }
    static ScanState unpack(quint8 b) { return {bool(b & 1), qint8((b >> 1) - 1)}; }
};

// Half-open range [offset, offset + length) of a line in one style.
struct LogPiece {
    qsizetype offset = 0;
    qsizetype length = 0;
    quint8 style = LogStyle::Default;
    friend bool operator==(const LogPiece&, const LogPiece&) = default;
};

// How a style is drawn.
struct PieceFormat {
    QColor text;
    QColor background;
    FontStyles style;
};

class LogScanner {
public:
    explicit LogScanner(const TAdvVeskLogMemoStyler& styler = TAdvVeskLogMemoStyler());

    // Pieces cover the line from its start without gaps, adjacent pieces of one style merged.
    // The painter needs only the visible columns: with stopAfter >= 0 scanning ends with the
    // first token that reaches past that offset (the returned state is then meaningless), and
    // pieces that end at or before keepFrom are left out.
    ScanState scanLine(QStringView line, ScanState start, QList<LogPiece>* pieces,
                       qsizetype stopAfter = -1, qsizetype keepFrom = 0) const;

    // The same pieces handed over one by one, for writers that go through whole lines.
    ScanState scanLine(QStringView line, ScanState start,
                       const std::function<void(const LogPiece&)>& onPiece) const;

    // State at the end of a line without building pieces; same answer as scanLine.
    ScanState endState(QStringView line, ScanState start) const;

    PieceFormat format(quint8 style) const;
    int styleCount() const { return LogStyle::FirstGroup + int(groups_.size()); }
    const TAdvVeskLogMemoStyler& styler() const { return styler_; }

private:
    struct Group {
        TStyleType type;
        QStringList lowerKeyWords;  // lower case, sorted
        QChar bracketStart, bracketEnd;
        QString symbols;
    };
    template <class Sink>
    ScanState scan(QStringView line, ScanState st, Sink& sink, qsizetype stopAfter) const;
    int keywordGroup(QStringView token) const;

    TAdvVeskLogMemoStyler styler_;
    std::vector<Group> groups_;
    std::vector<qsizetype> bracketGroups_;
    qsizetype maxKeywordLength_ = 0;
    bool fastStatePass_ = false;  // keywords and numbers never hide a state-changing character
};

// The viewer's own looks that complete the styles.
namespace ViewerLook {
inline const QColor Text = Qt::black;
inline const QColor Background = Qt::white;
inline const QColor SelectionText = Qt::white;
inline const QColor SelectionBackground = QColor(0, 0, 128);
inline const QColor UrlText = QColor(0, 0, 255);
}
