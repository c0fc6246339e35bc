#pragma once
// The drawing of a log's history: title and totals, logons per hour of the day, and one row
// per day with a bar per session. One painter for the screen and for the PNG export, so the
// file shows what the tab shows.

#include "HistoryLoader.h"

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class QPainter;

struct HistoryPicture {
    QString entry;   // the tree entry's text
    bool french = false;
    const HistoryResult* result = nullptr; // nullptr while the log is read

    // Height of the whole picture at this width.
    int height(int width) const;
    // Draws the part of the picture in `visible` (picture coordinates; the painter draws there).
    void paint(QPainter& painter, int width, const QRect& visible) const;

    // The session whose bar lies at a point of the picture, with its day row.
    std::optional<std::size_t> sessionAt(int width, QPoint point) const;
    // What a tip over a bar says.
    QString sessionText(std::size_t session) const;
    // The picture in words, for screen readers: title, totals and notes, then one line per
    // day with its sessions.
    QString summary() const;

    static QString Duration(qint64 seconds, bool french);

    // The counts above the hours' bars, each in its own box, none over another: a count wider
    // than its hour stands above its left neighbour's, and one that would then rise above `top`
    // (or is wider than two hours) is left out; the bar still shows.
    struct HourLabel {
        int hour = 0;
        QRect box;
        QString text;
    };
    static std::vector<HourLabel> HourLabels(const std::array<qint64, 24>& counts, int width, int baseLine, int top,
                                             const QFontMetrics& metrics);
};
