#pragma once
// Finding a text in the viewer's lines, line by line as the find dialog does: downwards from a
// place, or upwards to it; a hit never spans lines.

#include "viewer/LineNumber.h"

#include <QString>
#include <atomic>
#include <functional>
#include <optional>

class LineSnapshot;

struct FindQuery {
    QString text;
    Qt::CaseSensitivity cs = Qt::CaseInsensitive;
    bool wholeWord = false;
    bool upwards = false;
    // Downwards: hits start at or after it. Upwards: hits end at or before it.
    TextPosition from;
};

// Column of the hit in a line (the first one downwards, the last one upwards), or -1. Only
// the line of query.from is limited by its column.
qsizetype FindInLine(QStringView line, qsizetype lineIndex, const FindQuery& query);

// The hit nearest to query.from among the snapshot's lines. Nothing when there is none or when
// cancelled; done(work so far) tells the progress. Throws what reading the file throws.
// A windows-1252 or UTF-8 log is searched in its raw bytes first: only the lines holding the
// text's ASCII part are decoded.
std::optional<TextPosition> FindInSnapshot(const LineSnapshot& lines, const FindQuery& query,
                                           const std::atomic<bool>& cancelled,
                                           const std::function<void(qint64)>& done = {});
// The same decoding every line: the plain twin.
std::optional<TextPosition> FindInSnapshotPlain(const LineSnapshot& lines, const FindQuery& query,
                                                const std::atomic<bool>& cancelled,
                                                const std::function<void(qint64)>& done = {});
