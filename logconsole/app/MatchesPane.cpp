/*
 * Builds the matches pane and wires its controls to a MatchedLinesSearch it owns, whose lines
 * model is shown by the list directly. search reads the fields into a MatchQuery, starts the
 * search and gives its matcher to the viewer for marking; the search's stateChanged, progress and
 * failed signals update percent_ and problem_ and redraw the status line, while the model's
 * sizeChanged redraws the count. The pane is visible only when both open_ and viewerShown_ hold.
 * showRow and step turn a row into a selection in the viewer by matching the line's current text
 * again.
 */
#include "MatchesPane.h"

#include "matches/MatchedLinesSearch.h"
#include "viewer/LogViewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

MatchesPane::MatchesPane(LogViewer* viewer, bool french, QWidget* parent)
    : QWidget(parent),
      viewer_(viewer),
      search_(new MatchedLinesSearch(viewer, this)),
      title_(new QLabel(this)),
      text_(new QLineEdit(this)),
      matchCase_(new QCheckBox(this)),
      wholeWord_(new QCheckBox(this)),
      regex_(new QCheckBox(this)),
      search_button_(new QPushButton(this)),
      stop_(new QPushButton(this)),
      count_(new QLabel(this)),
      status_(new QLabel(this)),
      close_(new QToolButton(this)),
      list_(new QTreeView(this))
{
    setObjectName(QStringLiteral("Occurrences1"));
    text_->setObjectName(QStringLiteral("OccurrencesTexte"));
    matchCase_->setObjectName(QStringLiteral("OccurrencesCasse"));
    wholeWord_->setObjectName(QStringLiteral("OccurrencesMotEntier"));
    regex_->setObjectName(QStringLiteral("OccurrencesExpression"));
    search_button_->setObjectName(QStringLiteral("OccurrencesChercher"));
    stop_->setObjectName(QStringLiteral("OccurrencesArreter"));
    count_->setObjectName(QStringLiteral("OccurrencesNombre"));
    status_->setObjectName(QStringLiteral("OccurrencesEtat"));
    close_->setObjectName(QStringLiteral("OccurrencesFermer"));
    list_->setObjectName(QStringLiteral("OccurrencesListe"));

    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    title_->setBuddy(text_);
    text_->setClearButtonEnabled(true);
    text_->setMinimumWidth(100);
    search_button_->setAutoDefault(false);
    stop_->setAutoDefault(false);
    stop_->setEnabled(false);
    close_->setText(QStringLiteral("×"));
    close_->setAutoRaise(true);
    status_->setWordWrap(false);
    // Room for a large count, so that the text field does not jump as the count grows.
    count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance(QStringLiteral("00000000 lignes")));
    count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Two rows, so that the pane asks no more width than the viewer above it has.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 2, 0);
    bar->addWidget(title_);
    bar->addWidget(text_, 1);
    bar->addWidget(search_button_);
    bar->addWidget(stop_);
    bar->addWidget(count_);
    bar->addWidget(close_);
    auto* options = new QHBoxLayout;
    options->setContentsMargins(4, 0, 2, 2);
    options->addWidget(matchCase_);
    options->addWidget(wholeWord_);
    options->addWidget(regex_);
    options->addWidget(status_, 1);
    // A long message is cut, not allowed to widen the window; its tooltip has it whole.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addLayout(options);
    layout->addWidget(list_, 1);
    setMinimumHeight(140);

    // One row per line, the same height for all: the view asks only the rows on screen.
    list_->setModel(search_->lines());
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setItemsExpandable(false);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setFont(viewer_->font());
    list_->header()->setStretchLastSection(true);
    list_->header()->setSectionResizeMode(QHeaderView::Interactive);
    // The line-number column starts 70 pixels wide; the text column takes the rest.
    list_->header()->resizeSection(MatchedLines::LineColumn, 70);
    list_->header()->setSectionsMovable(false);

    connect(text_, &QLineEdit::returnPressed, this, &MatchesPane::search);
    connect(search_button_, &QPushButton::clicked, this, &MatchesPane::search);
    connect(stop_, &QPushButton::clicked, this, &MatchesPane::stop);
    connect(close_, &QToolButton::clicked, this, &MatchesPane::closePane);
    // Enter on a row, or a double-click, shows that row's line in the viewer.
    connect(list_, &QAbstractItemView::activated, this, [this](const QModelIndex& i) { showRow(i.row()); });
    connect(list_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) { showRow(i.row()); });
    connect(search_->lines(), &MatchedLines::sizeChanged, this, &MatchesPane::showCount);
    connect(search_, &MatchedLinesSearch::stateChanged, this, [this] {
        // When the search is no longer running, the percentage is dropped, so the status shows the
        // stopped note or nothing instead of a stale figure.
        if (!search_->isSearching()) percent_ = -1;
        showState();
    });
    connect(search_, &MatchedLinesSearch::progress, this, [this](qint64 done, qint64 total) {
        // For example, 250 of 1000 gives 25; a total of 0 gives -1, meaning no percentage is
        // shown.
        percent_ = total > 0 ? int(done * 100 / total) : -1;
        showState();
    });
    connect(search_, &MatchedLinesSearch::failed, this, [this](const QString& reason) {
        // The reason goes into problem_, which showState puts ahead of any progress and shows in
        // red.
        problem_ = (french_ ? QStringLiteral("La recherche a échoué : %1") : QStringLiteral("The search failed: %1"))
                       .arg(reason);
        showState();
    });

    // The pane stays hidden until open; setFrench fills every caption, the count and the status
    // line.
    setVisible(false);
    setFrench(french);
}

void MatchesPane::setFrench(bool french)
{
    french_ = french;
    title_->setText(french ? QStringLiteral("Toutes les occurrences") : QStringLiteral("All matches"));
    text_->setAccessibleName(french ? QStringLiteral("Texte ou motif cherché") : QStringLiteral("Text or pattern"));
    // The field's clear button, which Qt leaves without a name for screen readers.
    for (QToolButton* clear : text_->findChildren<QToolButton*>())
        clear->setAccessibleName(french ? QStringLiteral("Effacer") : QStringLiteral("Clear"));
    matchCase_->setText(french ? QStringLiteral("Respecter la casse") : QStringLiteral("Match case"));
    wholeWord_->setText(french ? QStringLiteral("Mot entier") : QStringLiteral("Whole word"));
    regex_->setText(french ? QStringLiteral("Expression régulière") : QStringLiteral("Regular expression"));
    search_button_->setText(french ? QStringLiteral("Chercher") : QStringLiteral("Search"));
    stop_->setText(french ? QStringLiteral("Arrêter") : QStringLiteral("Stop"));
    close_->setToolTip(french ? QStringLiteral("Fermer") : QStringLiteral("Close"));
    close_->setAccessibleName(close_->toolTip());
    list_->setAccessibleName(french ? QStringLiteral("Lignes trouvées") : QStringLiteral("Lines found"));
    // The model's own texts follow the same language.
    search_->lines()->setFrench(french);
    showCount();
    showState();
}

void MatchesPane::open()
{
    open_ = true;
    // Opened while the viewer is hidden, the pane is marked open but stays hidden until
    // setViewerShown(true).
    setVisible(viewerShown_);
    text_->setFocus();
    text_->selectAll();
}

void MatchesPane::open(const MatchQuery& query)
{
    text_->setText(query.text);
    matchCase_->setChecked(query.cs == Qt::CaseSensitive);
    wholeWord_->setChecked(query.wholeWord);
    regex_->setChecked(query.regex);
    open();
    // The fields are filled and the pane opened before searching, so the results appear in a
    // visible, focused pane.
    search();
}

void MatchesPane::setViewerShown(bool shown)
{
    viewerShown_ = shown;
    // Showing needs both flags; hiding the viewer does not close the pane or stop its search.
    setVisible(open_ && shown);
}

void MatchesPane::search()
{
    MatchQuery query;
    query.text = text_->text();
    query.regex = regex_->isChecked();
    query.cs = matchCase_->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    query.wholeWord = wholeWord_->isChecked();
    QString why;
    // Each search starts without the previous message or percentage.
    problem_.clear();
    percent_ = -1;
    // A start that fails with an empty field shows no message; otherwise why holds the reason for
    // the bad pattern.
    if (!search_->start(query, &why) && !query.text.isEmpty())
        problem_ = (french_ ? QStringLiteral("Motif incorrect : %1") : QStringLiteral("Bad pattern : %1")).arg(why);
    // The viewer's marks always follow the current matcher, which may be null when no search
    // started.
    viewer_->setMarks(search_->matcher());
    showCount();
    showState();
}

void MatchesPane::stop()
{
    search_->stop();
}

void MatchesPane::closePane()
{
    open_ = false;
    search_->clear();
    // Marks are removed along with the results; focus goes back to the viewer only if it can take
    // it.
    viewer_->setMarks(nullptr);
    problem_.clear();
    hide();
    if (viewer_->isVisible())
        viewer_->setFocus();
}

bool MatchesPane::isStepping() const
{
    // Stepping needs a matcher, so an open pane whose search never started cannot step.
    return open_ && search_->matcher() != nullptr;
}

bool MatchesPane::step(bool forward)
{
    if (!isStepping())
        return false;
    const qsizetype caretLine = viewer_->caret().line.value;
    const MatchedLines* lines = search_->lines();
    // The row is chosen from the caret's line, not the list's selection: with the caret past the
    // last matching line, stepping forward finds none and beeps.
    const qsizetype row = forward ? lines->rowAfter(caretLine) : lines->rowBefore(caretLine);
    if (row < 0 || row >= lines->rowCount()) {
        QApplication::beep();
        return false;
    }
    showRow(row);
    return true;
}

void MatchesPane::showRow(qsizetype row)
{
    const MatchedLines* lines = search_->lines();
    if (row < 0 || row >= lines->rowCount())
        return;
    const qsizetype line = lines->lineAt(row);
    // The list's selection follows the shown row, so stepping and clicking stay in step.
    list_->setCurrentIndex(lines->index(int(row), 0));
    list_->scrollTo(list_->currentIndex());
    // The line was searched as a snapshot; it may have changed since (an edit restarts the
    // search): the whole line is selected when the hit is no longer there.
    const QString text = viewer_->lineText(int(line));
    const std::shared_ptr<const LineMatcher> matcher = search_->matcher();
    const std::optional<LineHit> hit = matcher ? matcher->firstHit(text) : std::nullopt;
    const qsizetype from = hit ? hit->column : 0;
    const qsizetype to = hit ? hit->column + hit->length : text.size();
    // For a hit at column 4 of length 3 the selection runs from 4 to 7; without a hit it runs from
    // 0 to the text's length. The first call puts the anchor and the second, with true, extends
    // from it.
    viewer_->setCaret({LineIndex(line), from});
    viewer_->setCaret({LineIndex(line), to}, true);
}

void MatchesPane::keyPressEvent(QKeyEvent* e)
{
    // Escape first stops a running search; a second Escape closes the pane.
    if (e->key() == Qt::Key_Escape) {
        if (search_->isSearching())
            stop();
        else
            closePane();
        return;
    }
    QWidget::keyPressEvent(e);
}

void MatchesPane::showCount()
{
    const qsizetype n = search_->lines()->size();
    // French takes the singular for 0 and 1 ("0 ligne"); English only for 1 ("0 lines").
    if (french_)
        count_->setText(QStringLiteral("%1 %2").arg(n).arg(n > 1 ? QStringLiteral("lignes") : QStringLiteral("ligne")));
    else
        count_->setText(QStringLiteral("%1 %2").arg(n).arg(n == 1 ? QStringLiteral("line") : QStringLiteral("lines")));
}

void MatchesPane::showState()
{
    const bool searching = search_->isSearching();
    stop_->setEnabled(searching);
    QString text = problem_;
    // The problem comes first, then the running percentage, then the stopped note; otherwise the
    // status is empty.
    if (text.isEmpty() && searching && percent_ >= 0)
        text = (french_ ? QStringLiteral("Recherche… %1 %") : QStringLiteral("Searching… %1 %")).arg(percent_);
    else if (text.isEmpty() && search_->isStopped())
        text = french_ ? QStringLiteral("Recherche arrêtée") : QStringLiteral("Search stopped");
    status_->setText(text);
    status_->setToolTip(text);
    QPalette look = status_->palette();
    // Red only while there is a problem; otherwise the pane's normal text colour.
    look.setColor(QPalette::WindowText, problem_.isEmpty() ? palette().color(QPalette::WindowText) : QColor(0xc0, 0, 0));
    status_->setPalette(look);
}
