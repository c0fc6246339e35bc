#pragma once

// The matches pane under the log viewer: every line of the shown log that holds a text or
// matches a pattern, with its line number and their count. Enter or a double-click on a row
// shows that line in the viewer; stepping goes to the next or previous one from the caret.
// The lines are found and followed by MatchedLinesSearch; this class only wires the controls.

#include "viewer/LineMatching.h"

#include <QWidget>

class LogViewer;
class MatchedLinesSearch;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeView;

class MatchesPane : public QWidget {
    Q_OBJECT
public:
    MatchesPane(LogViewer* viewer, bool french, QWidget* parent = nullptr);

    void setFrench(bool french);

    // Shows the pane with its text field focused; with a query, fills the fields and
    // searches at once.
    void open();
    void open(const MatchQuery& query);
    bool isOpen() const { return open_; }
    // Hidden while the right pane shows something else than the viewer; stays open.
    void setViewerShown(bool shown);

    // Searches with the fields' text and options.
    void search();
    void stop();
    void closePane();

    // Shows the next matching line after the caret's line (forward) or the previous one
    // before it; false when there is none (or no search).
    bool step(bool forward);
    // Whether step has lines to go through: the pane is open with a query.
    bool isStepping() const;
    // Shows the row's line in the viewer, its first hit selected.
    void showRow(qsizetype row);

    MatchedLinesSearch* lineSearch() const { return search_; }
    QLineEdit* textField() const { return text_; }
    QCheckBox* matchCase() const { return matchCase_; }
    QCheckBox* wholeWord() const { return wholeWord_; }
    QCheckBox* regex() const { return regex_; }
    QPushButton* searchButton() const { return search_button_; }
    QPushButton* stopButton() const { return stop_; }
    QLabel* countLabel() const { return count_; }
    QLabel* statusLabel() const { return status_; }
    QTreeView* list() const { return list_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void showCount();
    void showState();

    LogViewer* viewer_;
    MatchedLinesSearch* search_;
    bool french_ = true;
    bool open_ = false;
    bool viewerShown_ = true;
    QString problem_; // a bad pattern or a failed read, in the user's words
    int percent_ = -1;
    QLabel* title_;
    QLineEdit* text_;
    QCheckBox* matchCase_;
    QCheckBox* wholeWord_;
    QCheckBox* regex_;
    QPushButton* search_button_;
    QPushButton* stop_;
    QLabel* count_;
    QLabel* status_;
    QToolButton* close_;
    QTreeView* list_;
};
