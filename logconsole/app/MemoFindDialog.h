#pragma once

// The viewer's find dialog: a text, case and whole-word options and a
// direction (downwards at first). Each "next" searches the bound viewer from
// its caret; a miss shows the not-found message. A search through a large log
// goes on in the background; closing the dialog (Escape) cancels it.

#include "viewer/LineMatching.h"

#include <QDialog>

class LogViewer;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class MemoFindDialog : public QDialog {
    Q_OBJECT
public:
    MemoFindDialog(LogViewer* memo, QWidget* parent = nullptr);

    // The message shown when the text is not found.
    QString NotFoundMessage;

    // Opens the dialog (not modal) with the text field focused.
    void Execute();
    // Searches once with the dialog's settings. True when the hit is shown at
    // once; false when nothing was found (the message is shown) or when the
    // search goes on in the background (the viewer's findFinished tells).
    bool FindNext();

public slots:
    void reject() override;

    QLineEdit* findText() const { return text_; }
    bool searchesDownwards() const;
    // Captions in the user's language.
    void setFrench(bool french);

signals:
    // "All matches": the dialog's text and options, for the matches pane.
    void allMatchesRequested(const MatchQuery& query);

private:
    LogViewer* memo_;
    bool searching_ = false;
    bool french_ = true;
    QLineEdit* text_;
    QCheckBox* matchCase_;
    QCheckBox* wholeWord_;
    QRadioButton* up_;
    QRadioButton* down_;
    QPushButton* next_;
    QPushButton* allMatches_;
    QPushButton* cancel_;
};
