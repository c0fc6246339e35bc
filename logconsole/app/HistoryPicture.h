#pragma once
// The drawing of a log's history: title and totals, logons per hour of the day, and one row
// per day with a bar per session. One painter for the screen and for the PNG export, so the
// file shows what the tab shows.

#include "HistoryLoader.h"

#include <QFont>
#include <QRect>
#include <QString>

#include <optional>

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
};
