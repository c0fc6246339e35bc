#pragma once
// The session reports as the search window shows and exports them: each a table with column
// captions in the window's language, each row naming the log and the line it opens at.

#include "LogStore.h"
#include "sessions/SessionIndex.h"
#include "sessions/SessionReports.h"

#include <QDate>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QTime>

#include <vector>

namespace StoreSearch {

enum class ReportKind { Simultaneous, OutsideHours, NoLogon, Use };

struct ReportRequest {
    ReportKind kind = ReportKind::Simultaneous;
    Sessions::WorkingHours hours;   // OutsideHours
    int days = 90;                  // NoLogon
    bool ofComputer = true;         // Use: a computer's, else a user's
    QString name;                   // Use
    QDate from;                     // Use: the first day of the period
    QDate to;                       // Use: its last day
};

struct ReportRow {
    LogStore::LogCategory category = LogStore::LogCategory::Computers;
    QString entry;
    qint64 line = 0;
    QStringList fields; // one per caption
};

struct Report {
    bool ok = false;
    QString error;
    QStringList captions;
    std::vector<ReportRow> rows;
    QString summary;
};

// From an up-to-date index; `now` is the wall-clock time the logs would write now.
Report MakeReport(Sessions::SessionIndex& index, const ReportRequest& request, bool french, History::WallSeconds now,
                  const std::atomic<bool>* cancel = nullptr);

} // namespace StoreSearch

Q_DECLARE_METATYPE(StoreSearch::Report)
