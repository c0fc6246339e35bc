#include "UnitFicheRecherche.h"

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
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

enum Column { ColEntry, ColDate, ColTime, ColLine, ColText };

constexpr int kCategoryRole = Qt::UserRole;
constexpr int kEntryRole = Qt::UserRole + 1;
constexpr int kLineRole = Qt::UserRole + 2;

// A results row that sorts its line column as a number.
class ResultItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == ColLine)
            return data(ColEntry, kLineRole).toLongLong() < other.data(ColEntry, kLineRole).toLongLong();
        if (column == ColDate)
            return data(ColDate, Qt::UserRole).toDate() < other.data(ColDate, Qt::UserRole).toDate();
        return QTreeWidgetItem::operator<(other);
    }
};

} // namespace

TFicheRecherche::TFicheRecherche(const QString& logRoot, bool french, QWidget* parent)
    : QDialog(parent), logRoot_(logRoot), french_(french)
{
    setObjectName(QStringLiteral("FicheRecherche"));
    setWindowTitle(french ? QStringLiteral("Rechercher dans les journaux") : QStringLiteral("Search the logs"));
    setModal(false);
    resize(820, 460);

    CBQuestion = new QComboBox(this);
    CBQuestion->setObjectName(QStringLiteral("CBQuestion"));
    CBQuestion->setAccessibleName(QStringLiteral("Question"));
    CBQuestion->addItems(french ? QStringList{QStringLiteral("Qui était connecté sur un ordinateur"),
                                              QStringLiteral("Dernière ouverture de session d'un utilisateur"),
                                              QStringLiteral("Sessions encore ouvertes"),
                                              QStringLiteral("Texte ou expression régulière")}
                                : QStringList{QStringLiteral("Who was logged on a computer"),
                                              QStringLiteral("Last logon of a user"),
                                              QStringLiteral("Sessions still open"),
                                              QStringLiteral("Text or regular expression")});

    fields_ = new QStackedWidget(this);
    auto page = [this](auto fill) {
        auto* widget = new QWidget(fields_);
        auto* form = new QFormLayout(widget);
        form->setContentsMargins(0, 0, 0, 0);
        fill(form, widget);
        fields_->addWidget(widget);
    };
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
    page([&](QFormLayout* form, QWidget* w) {
        EUtilisateur = new QLineEdit(w);
        EUtilisateur->setObjectName(QStringLiteral("EUtilisateur"));
        form->addRow(french ? QStringLiteral("Utilisateur :") : QStringLiteral("User :"), EUtilisateur);
    });
    page([&](QFormLayout* form, QWidget* w) {
        form->addRow(new QLabel(french ? QStringLiteral("Les ouvertures de session sans fermeture, dans chaque journal.")
                                       : QStringLiteral("The logons without a logoff, in every log."),
                                w));
    });
    page([&](QFormLayout* form, QWidget* w) {
        ETexte = new QLineEdit(w);
        ETexte->setObjectName(QStringLiteral("ETexte"));
        CBExpression = new QCheckBox(french ? QStringLiteral("Expression régulière") : QStringLiteral("Regular expression"), w);
        CBExpression->setObjectName(QStringLiteral("CBExpression"));
        form->addRow(french ? QStringLiteral("Texte :") : QStringLiteral("Text :"), ETexte);
        form->addRow(QString(), CBExpression);
    });
    connect(CBQuestion, &QComboBox::currentIndexChanged, this, [this](int index) {
        fields_->setCurrentIndex(index);
        focusFirstField();
    });

    BtnRechercher = new QPushButton(french ? QStringLiteral("&Rechercher") : QStringLiteral("&Search"), this);
    BtnRechercher->setObjectName(QStringLiteral("BtnRechercher"));
    BtnRechercher->setDefault(true);
    BtnArreter = new QPushButton(french ? QStringLiteral("&Arrêter") : QStringLiteral("S&top"), this);
    BtnArreter->setObjectName(QStringLiteral("BtnArreter"));
    BtnFermer = new QPushButton(french ? QStringLiteral("&Fermer") : QStringLiteral("&Close"), this);
    BtnFermer->setObjectName(QStringLiteral("BtnFermer"));
    connect(BtnRechercher, &QPushButton::clicked, this, &TFicheRecherche::BtnRechercherClick);
    connect(BtnArreter, &QPushButton::clicked, this, &TFicheRecherche::BtnArreterClick);
    connect(BtnFermer, &QPushButton::clicked, this, &QDialog::close);

    PBProgression = new QProgressBar(this);
    PBProgression->setObjectName(QStringLiteral("PBProgression"));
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
    const int cellMargins = 2 * (LVResultats->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, LVResultats) + 1);
    LVResultats->header()->resizeSection(
        ColTime, std::max(110, LVResultats->fontMetrics().horizontalAdvance(longestTime) + cellMargins + 8));
    LVResultats->header()->resizeSection(ColLine, 60);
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
    buttons->addWidget(BtnFermer);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(fields_);
    layout->addLayout(buttons);
    layout->addWidget(LEtat);
    layout->addWidget(LVResultats, 1);

    connect(&searcher_, &StoreSearch::StoreSearcher::progress, this, [this](int done, int total) {
        PBProgression->setRange(0, std::max(total, 1));
        PBProgression->setValue(done);
        LEtat->setText((french_ ? QStringLiteral("Recherche : %1 / %2 journaux") : QStringLiteral("Searching : %1 / %2 logs"))
                           .arg(done)
                           .arg(total));
    });
    connect(&searcher_, &StoreSearch::StoreSearcher::finished, this, &TFicheRecherche::showAnswer);
    // After an answer read from the store, the session index is brought level: the bar shows it.
    connect(&searcher_, &StoreSearch::StoreSearcher::indexProgress, this, [this](int done, int total) {
        PBProgression->setRange(0, std::max(total, 1));
        PBProgression->setValue(done);
        PBProgression->setToolTip((french_ ? QStringLiteral("Mise à jour de l'index des sessions : %1 / %2 journaux")
                                           : QStringLiteral("Updating the session index : %1 / %2 logs"))
                                      .arg(done)
                                      .arg(total));
    });
    connect(&searcher_, &StoreSearch::StoreSearcher::idle, this, [this](bool indexUpToDate) {
        PBProgression->setToolTip(QString());
        PBProgression->setValue(PBProgression->maximum());
        if (indexUpToDate && indexPending_)
            LEtat->setText(LEtat->text() + (french_ ? QStringLiteral(" L'index des sessions est maintenant à jour.")
                                                    : QStringLiteral(" The session index is now up to date.")));
        indexPending_ = false;
    });
    setRunning(false);
}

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
    default:
        q.kind = StoreSearch::QuestionKind::Text;
        q.text = ETexte->text();
        q.regularExpression = CBExpression->isChecked();
        break;
    }
    return q;
}

void TFicheRecherche::setRunning(bool running)
{
    BtnRechercher->setEnabled(!running);
    BtnArreter->setEnabled(running);
    CBQuestion->setEnabled(!running);
    fields_->setEnabled(!running);
}

void TFicheRecherche::BtnRechercherClick()
{
    if (searcher_.isRunning())
        return;
    LVResultats->clear();
    PBProgression->setRange(0, 1);
    PBProgression->setValue(0);
    LEtat->setText(french_ ? QStringLiteral("Recherche en cours…") : QStringLiteral("Searching…"));
    if (searcher_.start(logRoot_, question()))
        setRunning(true);
}

void TFicheRecherche::BtnArreterClick()
{
    searcher_.cancel();
}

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

void TFicheRecherche::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    focusFirstField();
}

void TFicheRecherche::closeEvent(QCloseEvent* event)
{
    // Closing stops the search: nothing would show its results.
    searcher_.cancel();
    QDialog::closeEvent(event);
}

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
        if (const auto open = std::count_if(answer.hits.begin(), answer.hits.end(),
                                            [](const StoreSearch::Hit& hit) { return hit.open; });
            open > 0) {
            // Without a logoff line the end of a session is not known: said, not guessed.
            state += french_ ? QStringLiteral(" Dont %1 sans fermeture de session : encore ouvertes, ou terminées sans ligne de fermeture.").arg(open)
                             : QStringLiteral(" %1 of them without a logoff : still open, or ended without a logoff line.").arg(open);
        }
        if (answer.truncated)
            state += french_ ? QStringLiteral(" Seuls les %1 premiers sont affichés.").arg(StoreSearch::kMaxHits)
                             : QStringLiteral(" Only the first %1 are shown.").arg(StoreSearch::kMaxHits);
        break;
    }
    if (answer.fromIndex)
        state += french_ ? QStringLiteral(" (index des sessions)") : QStringLiteral(" (session index)");
    indexPending_ = answer.indexNotReady;
    if (answer.indexNotReady)
        state += french_ ? QStringLiteral(" L'index des sessions n'est pas encore à jour : tous les journaux ont été lus.")
                         : QStringLiteral(" The session index is not up to date yet : every log was read.");
    if (!answer.indexSetAside.isEmpty())
        state += (french_ ? QStringLiteral(" L'index des sessions était endommagé : mis de côté (%1), il est reconstruit.")
                          : QStringLiteral(" The session index was damaged : set aside (%1), it is being rebuilt."))
                     .arg(answer.indexSetAside);
    if (!answer.unreadableLogs.isEmpty()) {
        state += (french_ ? QStringLiteral(" %1 journal(aux) illisible(s) : %2") : QStringLiteral(" %1 unreadable log(s) : %2"))
                     .arg(answer.unreadableLogs.size())
                     .arg(answer.unreadableLogs.mid(0, 3).join(QStringLiteral(", ")));
    }
    LEtat->setText(state);

    QList<QTreeWidgetItem*> rows;
    rows.reserve(qsizetype(answer.hits.size()));
    for (const StoreSearch::Hit& hit : answer.hits) {
        auto* row = new ResultItem;
        row->setText(ColEntry, LogStore::CategoryCaption(hit.category, french_) + QStringLiteral(" / ") + hit.entry);
        row->setData(ColEntry, kCategoryRole, int(hit.category));
        row->setData(ColEntry, kEntryRole, hit.entry);
        row->setData(ColEntry, kLineRole, hit.line);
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
    LVResultats->addTopLevelItems(rows);
    emit searchEnded(answer);
}
