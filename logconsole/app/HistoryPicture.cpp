/*
 * Lays out and paints a log's history at a given width: a bold title, the totals in as many
 * 250-pixel columns as fit, red notes, a 24-bar histogram of logons per hour with counts above,
 * and a timeline with one row per day. Lay derives every section's top from the width and the
 * result, so height, paint and sessionAt place things alike. PlotArea and XOf map a second of the
 * day to x. paint redraws the header but only the day rows inside the visible rectangle; summary
 * says the same in words, and sessionText gives one session's tip.
 */
#include "HistoryPicture.h"

#include <QLocale>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kMargin = 10;
constexpr int kLine = 16;           // a line of text
constexpr int kHistogramHeight = 90; // bars of the hours
constexpr int kRow = 15;            // a day
constexpr int kDateColumn = 104;
// XOf maps 0 to kDaySeconds across the whole plot width.
constexpr int kDaySeconds = 86400;

const QColor kClosed(0, 128, 0);       // the styler's logon green
const QColor kOpen(230, 120, 0);
const QColor kInk(0x15, 0x42, 0x8b);   // the console's status-bar blue
const QColor kGrid(0xc5, 0xd3, 0xe6);
const QColor kStripe(0xf3, 0xf7, 0xfc);

QString Stamp(const std::optional<QDateTime>& t)
{
    // An absent time shows as "-".
    return t ? t->toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QStringLiteral("-");
}

constexpr int kFactWidth = 250; // one total; as many a line as the width takes

// All tops are in picture pixels and derived by Lay from the width, so height, paint and sessionAt
// agree. totalsTop sits under the margin and the title line.
struct Layout {
    int totalsTop = kMargin + kLine + 4;
    int factLines = 0;
    int factsPerLine = 1;
    int notesLines = 0;
    int histogramTop = 0;
    int timelineTitleTop = 0;
    int scaleTop = 0;
    int rowsTop = 0;
    int rows = 0;
    int height = 0;
};

QStringList NoteLines(const HistoryResult& r, bool french)
{
    QStringList notes;
    // One note covers both a read failure and a pass that stopped before the end.
    if (!r.readable || !r.model.complete)
        notes << (french ? QStringLiteral("Le journal n'a pas pu être lu entièrement.")
                         : QStringLiteral("The log could not be read to its end."));
    if (r.model.unreadableLines > 0) {
        QStringList numbers;
        // Line numbers are kept zero-based and shown one-based. At most eight are listed, and "…"
        // follows when the count exceeds those listed, e.g. 12 unreadable lines with 8 numbers
        // shown.
        for (qint64 n : r.log.firstUnreadable) {
            if (numbers.size() == 8)
                break;
            numbers << QString::number(n + 1);
        }
        if (r.model.unreadableLines > numbers.size())
            numbers << QStringLiteral("…");
        notes << (french ? QStringLiteral("Lignes illisibles : %1 (lignes %2)")
                         : QStringLiteral("Unreadable lines : %1 (lines %2)"))
                     .arg(r.model.unreadableLines)
                     .arg(numbers.join(QStringLiteral(", ")));
    }
    if (r.model.sessionsLeftOut > 0)
        notes << (french ? QStringLiteral("Journal trop grand : %1 sessions de plus ne sont ni dessinées ni comptées.")
                         : QStringLiteral("Log too large : %1 more sessions are neither drawn nor counted."))
                     .arg(r.model.sessionsLeftOut);
    if (r.model.longSessions > 0)
        notes << (french ? QStringLiteral("Sessions de plus de %1 jours : %2 (dessinées le premier et le dernier jour seulement)")
                         : QStringLiteral("Sessions longer than %1 days : %2 (drawn on their first and last days only)"))
                     .arg(History::kLongSessionDays)
                     .arg(r.model.longSessions);
    if (r.model.logoffsWithoutLogon > 0)
        notes << (french ? QStringLiteral("Fermetures de session sans ouverture : %1")
                         : QStringLiteral("Logoffs without a logon : %1"))
                     .arg(r.model.logoffsWithoutLogon);
    return notes;
}

// Five totals in reading order. paint places them in rows of factsPerLine, and Lay counts the same
// list to size those rows.
QStringList Facts(const HistoryResult& r, bool french)
{
    const History::HistoryTotals& t = r.model.totals;
    // The distinct-others total counts computers in a user's log and users in any other.
    const bool userLog = r.model.owner == History::LogOwner::User;
    return {
        (french ? QStringLiteral("Sessions : %1 (sans fermeture : %2)") : QStringLiteral("Sessions : %1 (no logoff : %2)"))
            .arg(t.sessions)
            .arg(t.openSessions),
        (french ? QStringLiteral("Durée médiane : %1") : QStringLiteral("Median duration : %1"))
            .arg(t.medianSeconds ? HistoryPicture::Duration(*t.medianSeconds, french) : QStringLiteral("-")),
        (french ? QStringLiteral("Première ouverture : %1") : QStringLiteral("First logon : %1")).arg(Stamp(t.firstLogon)),
        (french ? QStringLiteral("Dernière ouverture : %1") : QStringLiteral("Last logon : %1")).arg(Stamp(t.lastLogon)),
        (userLog ? (french ? QStringLiteral("Ordinateurs distincts : %1") : QStringLiteral("Distinct computers : %1"))
                 : (french ? QStringLiteral("Utilisateurs distincts : %1") : QStringLiteral("Distinct users : %1")))
            .arg(t.distinctOthers),
    };
}

// With no result only the defaults are set, so the layout height is 0 and height() falls back to
// 120.
Layout Lay(const HistoryPicture& p, int width)
{
    Layout l;
    if (!p.result)
        return l;
    // At width 800, (800 − 20) / 250 = 3 facts a line, so the five facts take (5 + 2) / 3 = 2
    // lines. Below a width of 270, one fact a line is still kept.
    l.factsPerLine = std::max(1, (width - 2 * kMargin) / kFactWidth);
    l.factLines = int((Facts(*p.result, p.french).size() + l.factsPerLine - 1) / l.factsPerLine);
    l.notesLines = int(NoteLines(*p.result, p.french).size());
    // Continuing at width 800 with no notes, the histogram starts at 30 + 32 + 12 = 74. The
    // timeline title follows at 74 + 16 + 90 + 16 + 14 = 210, after the histogram title, bars,
    // hour numbers and a gap. The scale comes at 246, after the title and legend lines, and rows
    // start at 262.
    l.histogramTop = l.totalsTop + l.factLines * kLine + l.notesLines * kLine + 12;
    l.timelineTitleTop = l.histogramTop + kLine + kHistogramHeight + kLine + 14;
    l.scaleTop = l.timelineTitleTop + 2 * kLine + 4;
    l.rowsTop = l.scaleTop + kLine;
    l.rows = int(p.result->model.days.size());
    // Each day row is kRow high, so in that example 10 days end at 262 + 150 + 10 = 422.
    l.height = l.rowsTop + l.rows * kRow + kMargin;
    return l;
}

QRect PlotArea(int width)
{
    // Only x and width matter. The plot starts right of the date column, at 114, and keeps 120
    // pixels even when the width is smaller.
    return QRect(kMargin + kDateColumn, 0, std::max(120, width - 2 * kMargin - kDateColumn), 0);
}

int XOf(const QRect& plot, int second)
{
    // The product is taken in 64 bits because 86400 times a width above 24855 overflows int. With
    // left 114 and width 666, noon (43200) maps to 114 + 333 = 447.
    return plot.left() + int(qint64(second) * plot.width() / kDaySeconds);
}

// A count that fits above a narrow bar: 950, 6.8k, 12k.
QString Compact(qint64 n)
{
    // Thousands are truncated, not rounded, above 9999: 12999 gives 12k.
    if (n < 1000)
        return QString::number(n);
    if (n < 10000)
        return QString::number(double(n) / 1000.0, 'f', 1) + QLatin1Char('k');
    return QString::number(n / 1000) + QLatin1Char('k');
}

} // namespace

QString HistoryPicture::Duration(qint64 seconds, bool french)
{
    // Seconds are truncated to minutes: 93784 s gives 1563 min, which is 1 day, 2 h and 3 min,
    // shown as "1 d 2 h 03" (or "1 j 2 h 03"). Under a day the day part is left out.
    const qint64 minutes = seconds / 60;
    const qint64 days = minutes / (24 * 60);
    const qint64 hours = minutes / 60 % 24;
    const QString hm = QStringLiteral("%1 h %2").arg(hours).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    if (days == 0)
        return hm;
    return (french ? QStringLiteral("%1 j ") : QStringLiteral("%1 d ")).arg(days) + hm;
}

std::vector<HistoryPicture::HourLabel> HistoryPicture::HourLabels(const std::array<qint64, 24>& counts, int width,
                                                                   int baseLine, int top, const QFontMetrics& metrics)
{
    const QRect plot = PlotArea(width);
    // most is at least 1, so all-zero counts divide safely. The same scale as paint's bars puts
    // each label 1 pixel above its bar.
    const qint64 most = std::max<qint64>(1, *std::max_element(counts.begin(), counts.end()));
    // Two hours of room at most, so that a count never reaches past its neighbours' centres.
    const int room = 2 * (plot.width() / 24) - 3;
    // A plot width of 666 gives 27 pixels an hour and a room of 51; a count whose width plus one
    // pixel exceeds that is skipped.
    std::vector<HourLabel> labels;
    for (int h = 0; h < 24; ++h) {
        const qint64 n = counts[std::size_t(h)];
        if (n <= 0)
            continue;
        const QString text = Compact(n);
        const int textWidth = metrics.horizontalAdvance(text) + 1;
        if (textWidth > room)
            continue;
        const int centre = (XOf(plot, h * 3600) + XOf(plot, (h + 1) * 3600)) / 2;
        const int barTop = baseLine - int(n * (kHistogramHeight - kLine) / most);
        QRect box(centre - textWidth / 2, barTop - 1 - metrics.height(), textWidth, metrics.height());
        // A count wider than its hour meets its left neighbour's: it stands above it.
        if (!labels.empty() && labels.back().hour == h - 1 && labels.back().box.intersects(box))
            box.moveBottom(labels.back().box.top() - 1);
        // This check comes after stacking, so a count raised above its neighbour's is dropped when
        // its box would start above top.
        if (box.top() < top)
            continue;
        labels.push_back({h, box, text});
    }
    return labels;
}

int HistoryPicture::height(int width) const
{
    // At least 120 pixels, which is what a picture without a result gets.
    return std::max(Lay(*this, width).height, 120);
}

void HistoryPicture::paint(QPainter& painter, int width, const QRect& visible) const
{
    // Only the visible rectangle is cleared. The header is drawn in full each time, while day rows
    // are limited to visible further down.
    painter.fillRect(visible, Qt::white);
    QFont base = painter.font();
    QFont bold = base;
    bold.setBold(true);
    QFont small = base;
    small.setPixelSize(9);

    const QString title = (french ? QStringLiteral("%1 — Historique des sessions") : QStringLiteral("%1 — Session history"))
                              .arg(entry);
    painter.setPen(kInk);
    painter.setFont(bold);
    painter.drawText(QRect(kMargin, kMargin, width - 2 * kMargin, kLine), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.setFont(base);
    if (!result) {
        painter.setPen(Qt::darkGray);
        painter.drawText(QRect(kMargin, kMargin + 2 * kLine, width - 2 * kMargin, kLine), Qt::AlignLeft,
                         french ? QStringLiteral("Lecture du journal…") : QStringLiteral("Reading the log…"));
        return;
    }
    const Layout l = Lay(*this, width);
    const History::HistoryModel& m = result->model;
    const QStringList facts = Facts(*result, french);
    painter.setPen(Qt::black);
    for (qsizetype i = 0; i < facts.size(); ++i) {
        // Facts fill rows left to right: with 3 a line, index 3 goes to column 0 of the second
        // line.
        const int x = kMargin + int(i % l.factsPerLine) * kFactWidth;
        const int top = l.totalsTop + int(i / l.factsPerLine) * kLine;
        painter.drawText(QRect(x, top, kFactWidth - 8, kLine), Qt::AlignLeft | Qt::AlignVCenter, facts[i]);
    }
    painter.setPen(QColor(170, 0, 0));
    // Notes start right under the fact lines, matching the notes' share of Lay's histogramTop.
    int y = l.totalsTop + l.factLines * kLine;
    for (const QString& note : NoteLines(*result, french)) {
        painter.drawText(QRect(kMargin, y, width - 2 * kMargin, kLine), Qt::AlignLeft | Qt::AlignVCenter, note);
        y += kLine;
    }

    // Logons per hour of the day.
    const QRect plot = PlotArea(width);
    painter.setPen(kInk);
    painter.setFont(bold);
    painter.drawText(QRect(kMargin, l.histogramTop, width - 2 * kMargin, kLine), Qt::AlignLeft | Qt::AlignVCenter,
                     french ? QStringLiteral("Ouvertures de session par heure") : QStringLiteral("Logons per hour"));
    painter.setFont(base);
    // Bars scale so the busiest hour reaches 74 pixels (kHistogramHeight − kLine), leaving a line
    // for its count. most is at least 1 for an empty log.
    const qint64 most = std::max<qint64>(1, *std::max_element(m.logonsPerHour.begin(), m.logonsPerHour.end()));
    const int baseLine = l.histogramTop + kLine + kHistogramHeight;
    painter.setPen(kGrid);
    painter.drawLine(plot.left(), baseLine, plot.right(), baseLine);
    for (int h = 0; h < 24; ++h) {
        // Each hour's bar is inset 2 pixels on each side so neighbouring bars stay apart, and its
        // hour number is centred below the base line.
        const int x0 = XOf(plot, h * 3600) + 2;
        const int x1 = XOf(plot, (h + 1) * 3600) - 2;
        const int barHeight = int(m.logonsPerHour[std::size_t(h)] * (kHistogramHeight - kLine) / most);
        if (barHeight > 0)
            painter.fillRect(QRect(QPoint(x0, baseLine - barHeight), QPoint(x1, baseLine - 1)), kClosed);
        painter.setPen(Qt::darkGray);
        painter.drawText(QRect(x0 - 6, baseLine + 1, x1 - x0 + 12, kLine), Qt::AlignHCenter | Qt::AlignTop,
                         QString::number(h));
    }

    painter.setPen(Qt::black);
    painter.setFont(small);
    const int labelsTop = l.histogramTop + kLine;
    // The metrics are made for the painter's device, so label widths match the device being drawn
    // on.
    for (const HourLabel& label :
         HourLabels(m.logonsPerHour, width, baseLine, labelsTop, QFontMetrics(small, painter.device())))
        painter.drawText(label.box, Qt::AlignHCenter | Qt::AlignBottom, label.text);
    painter.setFont(base);

    // One row per day.
    painter.setPen(kInk);
    painter.setFont(bold);
    painter.drawText(QRect(kMargin, l.timelineTitleTop, width - 2 * kMargin, kLine), Qt::AlignLeft | Qt::AlignVCenter,
                     french ? QStringLiteral("Sessions par jour") : QStringLiteral("Sessions per day"));
    painter.setFont(base);
    // Legend.
    const QString closedText = french ? QStringLiteral("fermée") : QStringLiteral("closed");
    const QString openText = french ? QStringLiteral("sans fermeture") : QStringLiteral("no logoff");
    const int legendTop = l.timelineTitleTop + kLine;
    int lx = kMargin;
    painter.fillRect(QRect(lx, legendTop + 4, 16, 9), kClosed);
    painter.setPen(Qt::black);
    painter.drawText(QRect(lx + 20, legendTop, 80, kLine), Qt::AlignLeft | Qt::AlignVCenter, closedText);
    // The open sample is hatched and outlined like the bar of a session without logoff.
    lx += 100;
    painter.fillRect(QRect(lx, legendTop + 4, 16, 9), QBrush(kOpen, Qt::BDiagPattern));
    painter.setPen(kOpen);
    painter.drawRect(QRect(lx, legendTop + 4, 16, 9));
    painter.setPen(Qt::black);
    painter.drawText(QRect(lx + 20, legendTop, 200, kLine), Qt::AlignLeft | Qt::AlignVCenter, openText);

    // Hour marks every two hours, from 0 to 24, above the rows.
    for (int h = 0; h <= 24; h += 2) {
        const int x = XOf(plot, h * 3600);
        painter.setPen(Qt::darkGray);
        painter.drawText(QRect(x - 12, l.scaleTop, 24, kLine), Qt::AlignCenter, QString::number(h));
    }

    const QLocale locale(french ? QLocale::French : QLocale::English);
    // Only rows crossing visible are drawn, clamped to 0 and rows − 1: with rows from 262, visible
    // 300 to 500 gives rows 2 through 15. With no rows the loop is skipped.
    const int firstRow = std::max(0, (visible.top() - l.rowsTop) / kRow);
    const int lastRow = std::min(l.rows - 1, (visible.bottom() - l.rowsTop) / kRow);
    for (int r = firstRow; r <= lastRow; ++r) {
        const History::HistoryDay& day = m.days[std::size_t(r)];
        const int top = l.rowsTop + r * kRow;
        // Odd rows are striped across the date column and the plot.
        if (r % 2 == 1)
            painter.fillRect(QRect(kMargin, top, plot.right() - kMargin, kRow), kStripe);
        painter.setPen(kGrid);
        for (int h = 0; h <= 24; h += 2) {
            const int x = XOf(plot, h * 3600);
            painter.drawLine(x, top, x, top + kRow - 1);
        }
        painter.setPen(Qt::black);
        painter.drawText(QRect(kMargin, top, kDateColumn - 6, kRow), Qt::AlignLeft | Qt::AlignVCenter,
                         locale.toString(day.date, QStringLiteral("ddd dd/MM/yyyy")));
        for (const History::DayBar& bar : day.bars) {
            QRect box(QPoint(XOf(plot, bar.fromSecond), top + 3), QPoint(XOf(plot, bar.toSecond), top + kRow - 4));
            // A bar narrower than 2 pixels is widened so a short session still shows and can be
            // pointed at.
            if (box.width() < 2)
                box.setWidth(2);
            if (bar.open) {
                // White goes first so an odd row's stripe does not show through the hatching. The
                // solid 3-pixel mark at the left edge, one pixel taller than the bar at each end,
                // marks where the session starts.
                painter.fillRect(box, Qt::white);
                painter.fillRect(box, QBrush(kOpen, Qt::BDiagPattern));
                painter.setPen(kOpen);
                painter.drawRect(box.adjusted(0, 0, -1, -1));
                painter.fillRect(QRect(box.left(), box.top() - 1, 3, box.height() + 2), kOpen);
            } else {
                painter.fillRect(box, kClosed);
            }
        }
    }
    // An empty log still gets the timeline header, with this line in place of rows.
    if (l.rows == 0) {
        painter.setPen(Qt::darkGray);
        painter.drawText(QRect(kMargin, l.rowsTop, width - 2 * kMargin, kLine), Qt::AlignLeft,
                         french ? QStringLiteral("Aucune session dans ce journal.")
                                : QStringLiteral("No session in this log."));
    }
}

std::optional<std::size_t> HistoryPicture::sessionAt(int width, QPoint point) const
{
    if (!result)
        return std::nullopt;
    const Layout l = Lay(*this, width);
    // Rows are found as paint lays them: y above rowsTop is header, and row r spans kRow pixels
    // from rowsTop + r × kRow.
    if (point.y() < l.rowsTop)
        return std::nullopt;
    const int r = (point.y() - l.rowsTop) / kRow;
    if (r >= l.rows)
        return std::nullopt;
    const QRect plot = PlotArea(width);
    for (const History::DayBar& bar : result->model.days[std::size_t(r)].bars) {
        // There is one pixel of slack on each side. The first bar of the row that covers x wins,
        // and its session indexes result->log.sessions.
        if (point.x() >= XOf(plot, bar.fromSecond) - 1 && point.x() <= XOf(plot, bar.toSecond) + 1)
            return bar.session;
    }
    return std::nullopt;
}

QString HistoryPicture::sessionText(std::size_t index) const
{
    // An index outside the log's sessions gives an empty tip.
    if (!result || index >= result->log.sessions.size())
        return {};
    const History::SessionLog& log = result->log;
    const History::Session& s = log.sessions[index];
    QString text = log.names.value(s.user) + QStringLiteral(" @ ") + log.names.value(s.computer) + QLatin1Char('\n') +
                   Stamp(History::FromWallSeconds(s.start)) + QStringLiteral(" → ");
    // There are three endings: a closed session with its end and duration, one still open, or one
    // without logoff that was followed by a later logon (endedBefore).
    if (!s.isOpen())
        text += Stamp(History::FromWallSeconds(s.end)) + QStringLiteral(" (") + Duration(s.durationSeconds(), french) +
                QLatin1Char(')');
    else if (s.isStillOpen())
        text += french ? QStringLiteral("pas de fermeture (encore ouverte ?)") : QStringLiteral("no logoff (still open?)");
    else
        text += (french ? QStringLiteral("pas de fermeture avant l'ouverture du %1")
                        : QStringLiteral("no logoff before the logon of %1"))
                    .arg(Stamp(History::FromWallSeconds(s.endedBefore)));
    // startLine is zero-based, and the tip shows it one-based.
    text += QLatin1Char('\n') + (french ? QStringLiteral("Ligne %1") : QStringLiteral("Line %1")).arg(s.startLine + 1);
    return text;
}

QString HistoryPicture::summary() const
{
    QStringList lines{(french ? QStringLiteral("%1 — Historique des sessions") : QStringLiteral("%1 — Session history"))
                          .arg(entry)};
    if (!result) {
        lines << (french ? QStringLiteral("Lecture du journal…") : QStringLiteral("Reading the log…"));
        return lines.join(QLatin1Char('\n'));
    }
    lines << Facts(*result, french) << NoteLines(*result, french);
    // Seconds of the day become HH:MM, so 30600 gives 08:30.
    const auto clock = [](int second) {
        return QStringLiteral("%1:%2").arg(second / 3600, 2, 10, QLatin1Char('0')).arg(second / 60 % 60, 2, 10, QLatin1Char('0'));
    };
    const History::SessionLog& log = result->log;
    for (const History::HistoryDay& day : result->model.days) {
        QStringList sessions;
        for (const History::DayBar& bar : day.bars) {
            // Each day line lists its bars in the model's order; an open one ends with "no logoff"
            // instead of a time.
            const History::Session& s = log.sessions[bar.session];
            const QString until = bar.open ? (french ? QStringLiteral("sans fermeture") : QStringLiteral("no logoff"))
                                           : clock(bar.toSecond);
            sessions << QStringLiteral("%1 → %2 %3 @ %4")
                            .arg(clock(bar.fromSecond), until, log.names.value(s.user), log.names.value(s.computer));
        }
        lines << day.date.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" : ") +
                     sessions.join(QStringLiteral(", "));
    }
    return lines.join(QLatin1Char('\n'));
}
