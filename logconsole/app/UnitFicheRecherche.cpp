/*
 * Provides a non-modal dialog that asks the log store a question or runs a report, then lists the
 * results in a tree widget. The question combo box and the stacked widget of input pages share one
 * index, so the page for question N is the Nth page built. The Search button turns the current
 * page into either a ReportRequest (index kFirstReport and above) or a Question and starts the
 * StoreSearcher member. The searcher's signals fill the bar and status label, and deliver the
 * results to showAnswer or showReport. A report replaces the header with its own captions, so
 * setSearchColumns restores the search columns before every run. Activating a row emits openLogAt
 * with the category, entry and zero-based line kept in the row's data roles.
 */
#include "UnitFicheRecherche.h"

#include "ConsoleDialogs.h"
#include "sessions/CsvWriter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSettings>
#include <QSpinBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Column order of the search results, matching the header labels set in the constructor; report
// rows keep only ColEntry first and put their line number in the last column.
enum Column { ColEntry, ColDate, ColTime, ColLine, ColText };

// Data roles stored on the ColEntry cell of every row: the category as an int, the entry name, and
// the zero-based line that the open lambda passes to openLogAt.
constexpr int kCategoryRole = Qt::UserRole;
constexpr int kEntryRole = Qt::UserRole + 1;
constexpr int kLineRole = Qt::UserRole + 2;

// The questions before the reports in the question list.
constexpr int kFirstReport = 4;

// Expands to the QSettings constructor arguments, so the constructor's reads and
// BtnRechercherClick's writes reach the same INI file in the user scope.
#define REPORT_SETTINGS QSettings::IniFormat, QSettings::UserScope, QStringLiteral("vesk"), QStringLiteral("VeskJournal")

// A results row that sorts its line column as a number.
class ResultItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Sorts the Line column on the stored number, because text order would put "10" before "9".
    // Sorts the Date column on the stored QDate, because the dd/MM/yyyy text would order by day
    // before month or year.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // An item not yet in a tree falls back to column 0, which uses the base text comparison.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == ColLine)
            return data(ColEntry, kLineRole).toLongLong() < other.data(ColEntry, kLineRole).toLongLong();
        if (column == ColDate)
            return data(ColDate, Qt::UserRole).toDate() < other.data(ColDate, Qt::UserRole).toDate();
        return QTreeWidgetItem::operator<(other);
    }
};

} // namespace

// Builds the pages in the same order as the question items, because the index-to-page mapping,
// question(), reportRequest() and focusFirstField all rely on that order.
TFicheRecherche::TFicheRecherche(const QString& logRoot, bool french, QWidget* parent)
    : QDialog(parent), logRoot_(logRoot), french_(french)
{
    setObjectName(QStringLiteral("FicheRecherche"));
    setWindowTitle(french ? QStringLiteral("Rechercher dans les journaux") : QStringLiteral("Search the logs"));
    // Non-modal, so the rest of the application stays usable while results are shown and rows are
    // opened.
    setModal(false);
    resize(820, 460);

    CBQuestion = new QComboBox(this);
    CBQuestion->setObjectName(QStringLiteral("CBQuestion"));
    CBQuestion->setAccessibleName(QStringLiteral("Question"));
    // The order of the items is the contract: items 0 to 3 are the questions decoded by
    // question(), and items 4 to 7 are reports whose ReportKind is index minus kFirstReport.
    CBQuestion->addItems(french ? QStringList{QStringLiteral("Qui était connecté sur un ordinateur"),
                                              QStringLiteral("Dernière ouverture de session d'un utilisateur"),
                                              QStringLiteral("Sessions encore ouvertes"),
                                              QStringLiteral("Texte ou expression régulière"),
                                              QStringLiteral("Rapport : un utilisateur sur plusieurs ordinateurs en même temps"),
                                              QStringLiteral("Rapport : ouvertures de session hors des heures de travail"),
                                              QStringLiteral("Rapport : sans ouverture de session depuis N jours"),
                                              QStringLiteral("Rapport : utilisation d'un ordinateur ou d'un utilisateur sur une période")}
                                : QStringList{QStringLiteral("Who was logged on a computer"),
                                              QStringLiteral("Last logon of a user"),
                                              QStringLiteral("Sessions still open"),
                                              QStringLiteral("Text or regular expression"),
                                              QStringLiteral("Report : a user on two or more computers at the same time"),
                                              QStringLiteral("Report : logons outside working hours"),
                                              QStringLiteral("Report : no logon for N days"),
                                              QStringLiteral("Report : use of a computer or a user over a period")});

    fields_ = new QStackedWidget(this);
    // Makes one page with a margin-free form, lets fill add its rows, and appends it to the stack,
    // so each page's index equals its call order.
    auto page = [this](auto fill) {
        auto* widget = new QWidget(fields_);
        auto* form = new QFormLayout(widget);
        form->setContentsMargins(0, 0, 0, 0);
        fill(form, widget);
        fields_->addWidget(widget);
    };
    // Page 0, who was on a computer: a computer name and a moment, which starts at the current
    // time.
    page([&](QFormLayout* form, QWidget* w) {
        EOrdinateur = new QLineEdit(w);
        EOrdinateur->setObjectName(QStringLiteral("EOrdinateur"));
        DTMoment = new QDateTimeEdit(QDateTime::currentDateTime(), w);
        DTMoment->setObjectName(QStringLiteral("DTMoment"));
        DTMoment->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
        DTMoment->setCalendarPopup(true);
        form->addRow(french ? QStringLiteral("Ordinateur :") : QStringLiteral("Computer :"), EOrdinateur);
        form->addRow(french ? QStringLiteral("Date et heure :") : QStringLiteral("Date and time :"), DTMoment);
    });
    // Page 1, the last logon of a user: only a user name.
    page([&](QFormLayout* form, QWidget* w) {
        EUtilisateur = new QLineEdit(w);
        EUtilisateur->setObjectName(QStringLiteral("EUtilisateur"));
        form->addRow(french ? QStringLiteral("Utilisateur :") : QStringLiteral("User :"), EUtilisateur);
    });
    // Page 2, open sessions: no input, so focusFirstField sends focus to the Search button.
    page([&](QFormLayout* form, QWidget* w) {
        form->addRow(new QLabel(french ? QStringLiteral("Les ouvertures de session sans fermeture, dans chaque journal.")
                                       : QStringLiteral("The logons without a logoff, in every log."),
                                w));
    });
    // Page 3, text search: the text is passed untrimmed, and the check box says whether it is a
    // regular expression.
    page([&](QFormLayout* form, QWidget* w) {
        ETexte = new QLineEdit(w);
        ETexte->setObjectName(QStringLiteral("ETexte"));
        CBExpression = new QCheckBox(french ? QStringLiteral("Expression régulière") : QStringLiteral("Regular expression"), w);
        CBExpression->setObjectName(QStringLiteral("CBExpression"));
        form->addRow(french ? QStringLiteral("Texte :") : QStringLiteral("Text :"), ETexte);
        form->addRow(QString(), CBExpression);
    });
    // Opened once to seed the report pages. When nothing is stored, the defaults are 07:00, 20:00
    // and 90 days.
    QSettings settings(REPORT_SETTINGS);
    // Page 4, a user on several computers at once: a label only.
    page([&](QFormLayout* form, QWidget* w) {
        form->addRow(new QLabel(french ? QStringLiteral("Les sessions d'un même utilisateur ouvertes sur deux ordinateurs ou plus au même moment.")
                                       : QStringLiteral("The sessions of one user open on two or more computers at the same moment."),
                                w));
    });
    // Page 5, logons outside working hours, between the stored day start and day end.
    page([&](QFormLayout* form, QWidget* w) {
        TEDebutTravail = new QTimeEdit(settings.value(QStringLiteral("Reports/DayStart"), QTime(7, 0)).toTime(), w);
        TEDebutTravail->setObjectName(QStringLiteral("TEDebutTravail"));
        TEFinTravail = new QTimeEdit(settings.value(QStringLiteral("Reports/DayEnd"), QTime(20, 0)).toTime(), w);
        TEFinTravail->setObjectName(QStringLiteral("TEFinTravail"));
        for (QTimeEdit* edit : {TEDebutTravail, TEFinTravail})
            edit->setDisplayFormat(QStringLiteral("HH:mm"));
        form->addRow(french ? QStringLiteral("Début de journée :") : QStringLiteral("Working day starts :"), TEDebutTravail);
        form->addRow(french ? QStringLiteral("Fin de journée :") : QStringLiteral("Working day ends :"), TEFinTravail);
    });
    // Page 6, no logon for N days. A stored value outside 1 to 36500 is clamped by QSpinBox to
    // that range.
    page([&](QFormLayout* form, QWidget* w) {
        SEJours = new QSpinBox(w);
        SEJours->setObjectName(QStringLiteral("SEJours"));
        SEJours->setRange(1, 36500);
        SEJours->setValue(settings.value(QStringLiteral("Reports/Days"), 90).toInt());
        form->addRow(french ? QStringLiteral("Jours :") : QStringLiteral("Days :"), SEJours);
    });
    // Page 7, use over a period. Combo index 0 means computer, which reportRequest turns into
    // ofComputer. The period defaults to one month back up to today.
    page([&](QFormLayout* form, QWidget* w) {
        CBUsage = new QComboBox(w);
        CBUsage->setObjectName(QStringLiteral("CBUsage"));
        CBUsage->addItems(french ? QStringList{QStringLiteral("Ordinateur"), QStringLiteral("Utilisateur")}
                                 : QStringList{QStringLiteral("Computer"), QStringLiteral("User")});
        EUsage = new QLineEdit(w);
        EUsage->setObjectName(QStringLiteral("EUsage"));
        DEDebut = new QDateEdit(QDate::currentDate().addMonths(-1), w);
        DEDebut->setObjectName(QStringLiteral("DEDebut"));
        DEFin = new QDateEdit(QDate::currentDate(), w);
        DEFin->setObjectName(QStringLiteral("DEFin"));
        for (QDateEdit* edit : {DEDebut, DEFin}) {
            edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            edit->setCalendarPopup(true);
        }
        form->addRow(french ? QStringLiteral("Utilisation d'un :") : QStringLiteral("Use of a :"), CBUsage);
        form->addRow(french ? QStringLiteral("Nom :") : QStringLiteral("Name :"), EUsage);
        form->addRow(french ? QStringLiteral("Du :") : QStringLiteral("From :"), DEDebut);
        form->addRow(french ? QStringLiteral("Au :") : QStringLiteral("To :"), DEFin);
    });
    // Shows the page with the same index as the question, then moves focus to its first field.
    connect(CBQuestion, &QComboBox::currentIndexChanged, this, [this](int index) {
        fields_->setCurrentIndex(index);
        focusFirstField();
    });

    BtnRechercher = new QPushButton(french ? QStringLiteral("&Rechercher") : QStringLiteral("&Search"), this);
    BtnRechercher->setObjectName(QStringLiteral("BtnRechercher"));
    BtnRechercher->setDefault(true);
    BtnArreter = new QPushButton(french ? QStringLiteral("&Arrêter") : QStringLiteral("S&top"), this);
    BtnArreter->setObjectName(QStringLiteral("BtnArreter"));
    BtnExporter = new QPushButton(french ? QStringLiteral("E&xporter en CSV…") : QStringLiteral("E&xport as CSV…"), this);
    BtnExporter->setObjectName(QStringLiteral("BtnExporter"));
    // Stays disabled until showReport gets a report with rows; each new run disables it again.
    BtnExporter->setEnabled(false);
    connect(BtnExporter, &QPushButton::clicked, this, &TFicheRecherche::BtnExporterClick);
    BtnFermer = new QPushButton(french ? QStringLiteral("&Fermer") : QStringLiteral("&Close"), this);
    BtnFermer->setObjectName(QStringLiteral("BtnFermer"));
    connect(BtnRechercher, &QPushButton::clicked, this, &TFicheRecherche::BtnRechercherClick);
    connect(BtnArreter, &QPushButton::clicked, this, &TFicheRecherche::BtnArreterClick);
    connect(BtnFermer, &QPushButton::clicked, this, &QDialog::close);

    PBProgression = new QProgressBar(this);
    PBProgression->setObjectName(QStringLiteral("PBProgression"));
    // A range of 0 to 1 at value 0 shows an empty bar until the first progress signal arrives.
    PBProgression->setRange(0, 1);
    PBProgression->setValue(0);
    LEtat = new QLabel(this);
    LEtat->setObjectName(QStringLiteral("LEtat"));

    LVResultats = new QTreeWidget(this);
    LVResultats->setObjectName(QStringLiteral("LVResultats"));
    LVResultats->setAccessibleName(french ? QStringLiteral("Résultats") : QStringLiteral("Results"));
    LVResultats->setRootIsDecorated(false);
    LVResultats->setUniformRowHeights(true);
    LVResultats->setAlternatingRowColors(true);
    LVResultats->setHeaderLabels(french ? QStringList{QStringLiteral("Journal"), QStringLiteral("Date"),
                                                      QStringLiteral("Heure"), QStringLiteral("Ligne"),
                                                      QStringLiteral("Texte")}
                                        : QStringList{QStringLiteral("Log"), QStringLiteral("Date"),
                                                      QStringLiteral("Time"), QStringLiteral("Line"),
                                                      QStringLiteral("Text")});
    LVResultats->header()->resizeSection(ColEntry, 170);
    LVResultats->header()->resizeSection(ColDate, 80);
    // Wide enough for the longest time the column shows, "(ouverte)" included.
    const QString longestTime = QStringLiteral("00:00:00") + (french ? QStringLiteral(" (ouverte)") : QStringLiteral(" (open)"));
    // Adds the focus-frame margin plus one on each side of the cell. With a margin of 1 this gives
    // 4; text 90 px wide then needs 90+4+8=102, so the 110 floor wins.
    const int cellMargins = 2 * (LVResultats->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, LVResultats) + 1);
    LVResultats->header()->resizeSection(
        ColTime, std::max(110, LVResultats->fontMetrics().horizontalAdvance(longestTime) + cellMargins + 8));
    LVResultats->header()->resizeSection(ColLine, 60);
    // Ignores a null item. Otherwise it rebuilds the category from its stored int and emits it
    // with the entry and the zero-based line.
    auto open = [this](QTreeWidgetItem* item) {
        if (!item)
            return;
        emit openLogAt(LogStore::LogCategory(item->data(ColEntry, kCategoryRole).toInt()),
                       item->data(ColEntry, kEntryRole).toString(), item->data(ColEntry, kLineRole).toLongLong());
    };
    connect(LVResultats, &QTreeWidget::itemActivated, this, open);

    // A label, not only an accessible name: on Linux a combo box's name is its current value,
    // and screen readers name it by the label it has as its buddy.
    auto* question = new QLabel(QStringLiteral("&Question :"), this);
    question->setBuddy(CBQuestion);
    auto* top = new QHBoxLayout;
    top->addWidget(question);
    top->addWidget(CBQuestion, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PBProgression, 1);
    buttons->addWidget(BtnRechercher);
    buttons->addWidget(BtnArreter);
    buttons->addWidget(BtnExporter);
    buttons->addWidget(BtnFermer);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(fields_);
    layout->addLayout(buttons);
    layout->addWidget(LEtat);
    layout->addWidget(LVResultats, 1);

    // max(total, 1) keeps the range non-empty, because a 0 to 0 range makes QProgressBar show a
    // busy indicator when no log is counted.
    connect(&searcher_, &StoreSearch::StoreSearcher::progress, this, [this](int done, int total) {
        PBProgression->setRange(0, std::max(total, 1));
        PBProgression->setValue(done);
        LEtat->setText((french_ ? QStringLiteral("Recherche : %1 / %2 journaux") : QStringLiteral("Searching : %1 / %2 logs"))
                           .arg(done)
                           .arg(total));
    });
    connect(&searcher_, &StoreSearch::StoreSearcher::finished, this, &TFicheRecherche::showAnswer);
    connect(&searcher_, &StoreSearch::StoreSearcher::reportFinished, this, &TFicheRecherche::showReport);
    // After an answer read from the store, the session index is brought level: the bar shows it.
    connect(&searcher_, &StoreSearch::StoreSearcher::indexProgress, this, [this](int done, int total) {
        PBProgression->setRange(0, std::max(total, 1));
        PBProgression->setValue(done);
        PBProgression->setToolTip((french_ ? QStringLiteral("Mise à jour de l'index des sessions : %1 / %2 journaux")
                                           : QStringLiteral("Updating the session index : %1 / %2 logs"))
                                      .arg(done)
                                      .arg(total));
    });
    // Fills the bar and clears the index tooltip. The "now up to date" note is added only when the
    // last answer said the index was not ready. The flag is then reset, so a later idle adds
    // nothing.
    connect(&searcher_, &StoreSearch::StoreSearcher::idle, this, [this](bool indexUpToDate) {
        PBProgression->setToolTip(QString());
        PBProgression->setValue(PBProgression->maximum());
        if (indexUpToDate && indexPending_)
            LEtat->setText(LEtat->text() + (french_ ? QStringLiteral(" L'index des sessions est maintenant à jour.")
                                                    : QStringLiteral(" The session index is now up to date.")));
        indexPending_ = false;
    });
    // Starts idle: Search and the inputs are enabled, Stop is disabled.
    setRunning(false);
}

// Maps combo indices 0 to 3 to a question kind and fills only that kind's fields. Report indices
// fall into the Text case, but BtnRechercherClick handles reports through reportRequest before
// this is ever called.
StoreSearch::Question TFicheRecherche::question() const
{
    StoreSearch::Question q;
    switch (CBQuestion->currentIndex()) {
    case 0:
        q.kind = StoreSearch::QuestionKind::WhoWasOn;
        q.name = EOrdinateur->text().trimmed();
        // The logs write wall-clock times without a zone; so is the question.
        q.at = QDateTime(DTMoment->date(), DTMoment->time(), Qt::UTC);
        break;
    case 1:
        q.kind = StoreSearch::QuestionKind::LastLogon;
        q.name = EUtilisateur->text().trimmed();
        break;
    case 2:
        q.kind = StoreSearch::QuestionKind::OpenSessions;
        break;
    case 3:
    default:
        q.kind = StoreSearch::QuestionKind::Text;
        q.text = ETexte->text();
        q.regularExpression = CBExpression->isChecked();
        break;
    }
    return q;
}

// Returns nullopt for the four questions. For a report, it copies the values of every report page
// whatever the kind. For example, index 6 gives kind 2 with days taken from SEJours.
std::optional<StoreSearch::ReportRequest> TFicheRecherche::reportRequest() const
{
    const int index = CBQuestion->currentIndex();
    if (index < kFirstReport)
        return std::nullopt;
    StoreSearch::ReportRequest r;
    r.kind = StoreSearch::ReportKind(index - kFirstReport);
    r.hours.dayStart = TEDebutTravail->time();
    r.hours.dayEnd = TEFinTravail->time();
    r.days = SEJours->value();
    r.ofComputer = CBUsage->currentIndex() == 0;
    r.name = EUsage->text().trimmed();
    r.from = DEDebut->date();
    r.to = DEFin->date();
    return r;
}

// The first call records the constructor's captions and widths. Every later call puts them back,
// because showReport replaces the header with the report's columns. showReport also reads
// searchCaptions_, so this must have run at least once before a report arrives.
void TFicheRecherche::setSearchColumns()
{
    if (searchCaptions_.isEmpty()) {
        for (int c = 0; c < LVResultats->columnCount(); ++c) {
            searchCaptions_ << LVResultats->headerItem()->text(c);
            searchWidths_ << LVResultats->columnWidth(c);
        }
    }
    LVResultats->setColumnCount(int(searchCaptions_.size()));
    LVResultats->setHeaderLabels(searchCaptions_);
    for (int c = 0; c < searchWidths_.size(); ++c)
        LVResultats->setColumnWidth(c, searchWidths_[c]);
}

// Writes the last successful report as CSV with a log column, the report's captions, and a
// one-based line column. It does nothing without rows or when the save dialog returns an empty
// path. A write failure is shown with the writer's error text.
void TFicheRecherche::BtnExporterClick()
{
    if (!report_.ok || report_.rows.empty())
        return;
    ConsoleDialogs::SaveFileRequest request;
    request.title = french_ ? QStringLiteral("Exporter le rapport") : QStringLiteral("Export the report");
    request.filter = french_ ? QStringLiteral("Fichiers CSV (*.csv)|*.csv") : QStringLiteral("CSV files (*.csv)|*.csv");
    request.proposedName = QStringLiteral("Rapport.csv");
    request.defaultSuffix = QStringLiteral(".csv");
    const QString path = ConsoleDialogs::WithDefaultSuffix(ConsoleDialogs::Current().AskSaveFileName(this, request), request);
    if (path.isEmpty())
        return;
    QStringList captions{french_ ? QStringLiteral("Journal") : QStringLiteral("Log")};
    captions << report_.captions << (french_ ? QStringLiteral("Ligne") : QStringLiteral("Line"));
    QList<QStringList> rows;
    // Each CSV row is "category caption / entry", then the report fields, then the line plus one,
    // the same as the list.
    for (const StoreSearch::ReportRow& row : report_.rows)
        rows << (QStringList{LogStore::CategoryCaption(row.category, french_) + QStringLiteral(" / ") + row.entry} << row.fields
                 << QString::number(row.line + 1));
    QString error;
    if (!Sessions::WriteCsv(path, captions, rows, &error))
        ConsoleDialogs::ShowError(this, (french_ ? QStringLiteral("Impossible d'écrire %1 : %2") : QStringLiteral("Cannot write %1 : %2")).arg(path, error));
}

// Keeps the report for export, then clears the list. A failed report shows its error, leaves
// export off and still emits reportEnded. Otherwise the columns become Log, the report captions,
// then Line; three captions give five columns, with fields in 1 to 3 and the line in 4.
void TFicheRecherche::showReport(const StoreSearch::Report& report)
{
    setRunning(false);
    PBProgression->setValue(PBProgression->maximum());
    report_ = report;
    LVResultats->clear();
    if (!report.ok) {
        BtnExporter->setEnabled(false);
        LEtat->setText((french_ ? QStringLiteral("Rapport impossible : %1") : QStringLiteral("Cannot make the report : %1")).arg(report.error));
        emit reportEnded(report);
        return;
    }
    QStringList captions{searchCaptions_.value(ColEntry)};
    captions << report.captions << searchCaptions_.value(ColLine);
    LVResultats->setColumnCount(int(captions.size()));
    LVResultats->setHeaderLabels(captions);
    QList<QTreeWidgetItem*> rows;
    rows.reserve(qsizetype(report.rows.size()));
    for (const StoreSearch::ReportRow& r : report.rows) {
        // A plain item, not ResultItem: ResultItem's comparisons read ColLine and ColDate, which
        // here hold report fields.
        auto* row = new QTreeWidgetItem;
        row->setText(ColEntry, LogStore::CategoryCaption(r.category, french_) + QStringLiteral(" / ") + r.entry);
        row->setData(ColEntry, kCategoryRole, int(r.category));
        row->setData(ColEntry, kEntryRole, r.entry);
        row->setData(ColEntry, kLineRole, r.line);
        for (int i = 0; i < r.fields.size(); ++i)
            row->setText(1 + i, r.fields[i]);
        // The line goes in the last column, not ColLine, because the column count depends on the
        // report's captions.
        row->setText(int(captions.size()) - 1, QString::number(r.line + 1));
        rows.append(row);
    }
    LVResultats->addTopLevelItems(rows);
    // The report's own columns as wide as what they show (times in full).
    for (int c = 1; c < int(captions.size()); ++c)
        LVResultats->resizeColumnToContents(c);
    BtnExporter->setEnabled(!report.rows.empty());
    LEtat->setText(report.summary + (french_ ? QStringLiteral(" (index des sessions)") : QStringLiteral(" (session index)")));
    emit reportEnded(report);
}

// Locks the question and its inputs while a run is active, so nothing changes under it, and makes
// Stop available only then. Export is handled elsewhere.
void TFicheRecherche::setRunning(bool running)
{
    BtnRechercher->setEnabled(!running);
    BtnArreter->setEnabled(running);
    CBQuestion->setEnabled(!running);
    fields_->setEnabled(!running);
}

// Ignores clicks while a run is active, then resets the list, the bar and export. A report saves
// its hours and days, restores the search columns and starts startReport. A question takes the
// same path with start. Either way, setRunning(true) is called only when the start is accepted.
void TFicheRecherche::BtnRechercherClick()
{
    if (searcher_.isRunning())
        return;
    LVResultats->clear();
    PBProgression->setRange(0, 1);
    PBProgression->setValue(0);
    BtnExporter->setEnabled(false);
    if (const std::optional<StoreSearch::ReportRequest> report = reportRequest()) {
        // Saved before the start, so the next dialog opens with these values even if the report
        // cannot start.
        QSettings settings(REPORT_SETTINGS);
        settings.setValue(QStringLiteral("Reports/DayStart"), report->hours.dayStart);
        settings.setValue(QStringLiteral("Reports/DayEnd"), report->hours.dayEnd);
        settings.setValue(QStringLiteral("Reports/Days"), report->days);
        setSearchColumns();
        LEtat->setText(french_ ? QStringLiteral("Mise à jour de l'index des sessions…") : QStringLiteral("Updating the session index…"));
        if (searcher_.startReport(logRoot_, *report, french_))
            setRunning(true);
        return;
    }
    // Needed before a question as well, since a previous report may have replaced the columns and
    // showAnswer does not restore them.
    setSearchColumns();
    LEtat->setText(french_ ? QStringLiteral("Recherche en cours…") : QStringLiteral("Searching…"));
    if (searcher_.start(logRoot_, question()))
        setRunning(true);
}

// Only asks the searcher to stop; the inputs unlock when its result arrives, and showAnswer
// handles the Cancelled outcome.
void TFicheRecherche::BtnArreterClick()
{
    searcher_.cancel();
}

// Pages 0, 1 and 3 focus their first edit. The others, including the report pages that have
// inputs, focus the Search button so Enter runs at once.
void TFicheRecherche::focusFirstField()
{
    switch (CBQuestion->currentIndex()) {
    case 0:
        EOrdinateur->setFocus();
        break;
    case 1:
        EUtilisateur->setFocus();
        break;
    case 3:
        ETexte->setFocus();
        break;
    default:
        BtnRechercher->setFocus();
        break;
    }
}

// Focus is set after the base class shows the dialog, so typing starts in the current page's
// field.
void TFicheRecherche::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    focusFirstField();
}

// Cancelling here makes the searcher stop reading logs once the dialog is closed.
void TFicheRecherche::closeEvent(QCloseEvent* event)
{
    // Closing stops the search: nothing would show its results.
    searcher_.cancel();
    QDialog::closeEvent(event);
}

// Builds the status from the outcome, then adds open-session, truncation, index and unreadable-log
// notes, and finally lists every hit. The hits are listed in every outcome.
void TFicheRecherche::showAnswer(const StoreSearch::Answer& answer)
{
    setRunning(false);
    PBProgression->setValue(PBProgression->maximum());
    using StoreSearch::Outcome;
    QString state;
    switch (answer.outcome) {
    case Outcome::BadQuestion:
        state = (french_ ? QStringLiteral("Recherche impossible : %1") : QStringLiteral("Cannot search : %1")).arg(answer.error);
        break;
    case Outcome::Cancelled:
        state = french_ ? QStringLiteral("Recherche arrêtée : %1 journaux lus, résultats incomplets.")
                        : QStringLiteral("Search stopped : %1 logs read, results incomplete.");
        state = state.arg(answer.logsSearched);
        break;
    case Outcome::Finished:
        state = (french_ ? QStringLiteral("%1 résultat(s) dans %2 journaux.") : QStringLiteral("%1 result(s) in %2 logs."))
                    .arg(answer.hits.size())
                    .arg(answer.logsSearched);
        // Counts hits with no matching logoff; their Time cell also gets the "(open)" mark below.
        if (const auto open = std::count_if(answer.hits.begin(), answer.hits.end(),
                                            [](const StoreSearch::Hit& hit) { return hit.open; });
            open > 0) {
            // Without a logoff line the end of a session is not known: said, not guessed.
            state += french_ ? QStringLiteral(" Dont %1 sans fermeture de session : encore ouvertes, ou terminées sans ligne de fermeture.").arg(open)
                             : QStringLiteral(" %1 of them without a logoff : still open, or ended without a logoff line.").arg(open);
        }
        // When truncated, only kMaxHits hits are listed, and the note gives that limit.
        if (answer.truncated)
            state += french_ ? QStringLiteral(" Seuls les %1 premiers sont affichés.").arg(StoreSearch::kMaxHits)
                             : QStringLiteral(" Only the first %1 are shown.").arg(StoreSearch::kMaxHits);
        break;
    }
    if (answer.fromIndex)
        state += french_ ? QStringLiteral(" (index des sessions)") : QStringLiteral(" (session index)");
    // Remembered so the idle handler can announce when the index has caught up.
    indexPending_ = answer.indexNotReady;
    if (answer.indexNotReady)
        state += french_ ? QStringLiteral(" L'index des sessions n'est pas encore à jour : tous les journaux ont été lus.")
                         : QStringLiteral(" The session index is not up to date yet : every log was read.");
    // A non-empty indexSetAside is shown in the note about the damaged index being rebuilt.
    if (!answer.indexSetAside.isEmpty())
        state += (french_ ? QStringLiteral(" L'index des sessions était endommagé : mis de côté (%1), il est reconstruit.")
                          : QStringLiteral(" The session index was damaged : set aside (%1), it is being rebuilt."))
                     .arg(answer.indexSetAside);
    // Gives the full count but names at most three logs; five unreadable logs show "5" followed by
    // the first three names.
    if (!answer.unreadableLogs.isEmpty()) {
        state += (french_ ? QStringLiteral(" %1 journal(aux) illisible(s) : %2") : QStringLiteral(" %1 unreadable log(s) : %2"))
                     .arg(answer.unreadableLogs.size())
                     .arg(answer.unreadableLogs.mid(0, 3).join(QStringLiteral(", ")));
    }
    LEtat->setText(state);

    QList<QTreeWidgetItem*> rows;
    rows.reserve(qsizetype(answer.hits.size()));
    for (const StoreSearch::Hit& hit : answer.hits) {
        // ResultItem, so the Line and Date columns sort on the stored values rather than on their
        // text.
        auto* row = new ResultItem;
        row->setText(ColEntry, LogStore::CategoryCaption(hit.category, french_) + QStringLiteral(" / ") + hit.entry);
        row->setData(ColEntry, kCategoryRole, int(hit.category));
        row->setData(ColEntry, kEntryRole, hit.entry);
        row->setData(ColEntry, kLineRole, hit.line);
        // An invalid date or time leaves its cell empty, while the stored QDate is still used for
        // sorting.
        row->setText(ColDate, hit.date.isValid() ? hit.date.toString(QStringLiteral("dd/MM/yyyy")) : QString());
        row->setData(ColDate, Qt::UserRole, hit.date);
        QString time = hit.time.isValid() ? hit.time.toString(QStringLiteral("HH:mm:ss")) : QString();
        if (hit.open)
            time += french_ ? QStringLiteral(" (ouverte)") : QStringLiteral(" (open)");
        row->setText(ColTime, time);
        row->setText(ColLine, QString::number(hit.line + 1));
        row->setText(ColText, hit.text);
        row->setToolTip(ColText, hit.text);
        rows.append(row);
    }
    // Adds all rows in one call, then emits searchEnded with the answer.
    LVResultats->addTopLevelItems(rows);
    emit searchEnded(answer);
}
