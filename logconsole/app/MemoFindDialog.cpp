/*
 * A modeless find dialog bound to one LogViewer. FindNext passes the text, the options and the
 * direction, as an "up" flag that is the inverse of the down button, to the viewer's findNext. A
 * result given at once is handled there; a search that goes on in the background sets searching_,
 * so that the viewer's later findFinished signal is reported by this dialog, once. "All matches"
 * closes the dialog and hands a MatchQuery to whoever listens, and every close cancels any find
 * still running in the viewer.
 */
#include "MemoFindDialog.h"

#include "ConsoleDialogs.h"
#include "viewer/LogViewer.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

MemoFindDialog::MemoFindDialog(LogViewer* memo, QWidget* parent)
    : QDialog(parent),
      NotFoundMessage(QStringLiteral("Recherche terminée. L'élément recherché n'a pas été trouvé.")),
      memo_(memo),
      text_(new QLineEdit(this)),
      matchCase_(new QCheckBox(this)),
      wholeWord_(new QCheckBox(this)),
      up_(new QRadioButton(this)),
      down_(new QRadioButton(this)),
      next_(new QPushButton(this)),
      allMatches_(new QPushButton(this)),
      cancel_(new QPushButton(this))
{
    setObjectName(QStringLiteral("MemoFindDialog"));
    setModal(false);
    auto* grid = new QGridLayout(this);
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("findLabel"));
    label->setBuddy(text_);
    grid->addWidget(label, 0, 0);
    grid->addWidget(text_, 0, 1, 1, 2);

    auto* options = new QVBoxLayout;
    options->addWidget(matchCase_);
    options->addWidget(wholeWord_);
    grid->addLayout(options, 1, 0, 1, 2);

    auto* direction = new QGroupBox(this);
    direction->setObjectName(QStringLiteral("direction"));
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(up_);
    directionLayout->addWidget(down_);
    // Downwards is the starting direction.
    down_->setChecked(true);
    grid->addWidget(direction, 1, 2);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(next_);
    buttons->addWidget(allMatches_);
    buttons->addWidget(cancel_);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 3, 2, 1);

    // "Next" is the default button, so Enter in the text field searches; "All matches" is kept
    // from taking Enter.
    next_->setDefault(true);
    connect(next_, &QPushButton::clicked, this, [this] { FindNext(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    allMatches_->setObjectName(QStringLiteral("allMatches"));
    allMatches_->setAutoDefault(false);
    connect(allMatches_, &QPushButton::clicked, this, [this] {
        if (text_->text().isEmpty())
            return;
        MatchQuery query;
        query.text = text_->text();
        query.cs = matchCase_->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
        query.wholeWord = wholeWord_->isChecked();
        // The dialog is closed, and the viewer's running find cancelled, before the query is sent
        // on.
        reject();
        emit allMatchesRequested(query);
    });
    connect(memo_, &LogViewer::findFinished, this, [this](LogViewer::FindOutcome outcome, const QString& reason) {
        // Only the searches this dialog started speak here.
        if (!std::exchange(searching_, false))
            return;
        // Said on the next turn of the loop: the others told of the end (the status bar) first.
        if (outcome == LogViewer::FindOutcome::NotFound)
            QMetaObject::invokeMethod(
                this, [this] { ConsoleDialogs::ShowInformation(this, NotFoundMessage); }, Qt::QueuedConnection);
        else if (outcome == LogViewer::FindOutcome::Failed)
            QMetaObject::invokeMethod(
                this,
                [this, reason] {
                    ConsoleDialogs::ShowError(this, (french_ ? QStringLiteral("La recherche a échoué : %1")
                                                             : QStringLiteral("The search failed: %1"))
                                                        .arg(reason));
                },
                Qt::QueuedConnection);
    });
    // French captions until a caller switches the language.
    setFrench(true);
}

void MemoFindDialog::setFrench(bool french)
{
    french_ = french;
    setWindowTitle(french ? QStringLiteral("Rechercher") : QStringLiteral("Find"));
    findChild<QLabel*>(QStringLiteral("findLabel"))
        ->setText(french ? QStringLiteral("&Rechercher :") : QStringLiteral("Fi&nd what :"));
    matchCase_->setText(french ? QStringLiteral("Respecter la &casse") : QStringLiteral("Match &case"));
    wholeWord_->setText(french ? QStringLiteral("&Mot entier") : QStringLiteral("&Whole word"));
    findChild<QGroupBox*>(QStringLiteral("direction"))
        ->setTitle(french ? QStringLiteral("Direction") : QStringLiteral("Direction"));
    up_->setText(french ? QStringLiteral("Vers le &haut") : QStringLiteral("&Up"));
    down_->setText(french ? QStringLiteral("Vers le &bas") : QStringLiteral("&Down"));
    next_->setText(french ? QStringLiteral("&Suivant") : QStringLiteral("Find &next"));
    allMatches_->setText(french ? QStringLiteral("&Toutes les occurrences") : QStringLiteral("&All matches"));
    cancel_->setText(french ? QStringLiteral("Annuler") : QStringLiteral("Cancel"));
}

bool MemoFindDialog::searchesDownwards() const
{
    return down_->isChecked();
}

void MemoFindDialog::Execute()
{
    show();
    raise();
    activateWindow();
    text_->setFocus();
    text_->selectAll();
}

bool MemoFindDialog::FindNext()
{
    if (text_->text().isEmpty())
        return false;
    // Cleared first, so only a search that this call leaves running sets it again.
    searching_ = false;
    switch (memo_->findNext(text_->text(), matchCase_->isChecked(), wholeWord_->isChecked(), !searchesDownwards())) {
    case LogViewer::FindOutcome::Found:
        return true;
    case LogViewer::FindOutcome::Searching:
        searching_ = true;
        return false;
    // Any other outcome shows the not-found message at once, not queued as the background case is.
    default:
        ConsoleDialogs::ShowInformation(this, NotFoundMessage);
        return false;
    }
}

void MemoFindDialog::reject()
{
    // Cancelled before closing, so no background search goes on for a dialog that is gone.
    memo_->cancelFind();
    QDialog::reject();
}
