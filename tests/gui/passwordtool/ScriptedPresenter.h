#pragma once

// A presenter for window tests: it records every message box and answers the
// password dialog with scripted steps, one per showing.

#include "ModalPresenter.h"

#include <QString>

#include <deque>
#include <functional>
#include <vector>

class TFicheMotDePasse;

class ScriptedPresenter : public ModalPresenter {
public:
    struct Message {
        Icon icon;
        QString text;
    };
    using DialogStep = std::function<void(TFicheMotDePasse&)>;

    void ShowMessage(QWidget* parent, Icon icon, const QString& text) override;
    void RunDialog(QDialog& dialog) override;

    // Steps for the next showings of the password dialog, in order. A showing
    // with no step left cancels, so that a loop cannot run forever.
    void AnswerDialog(std::vector<DialogStep> steps);

    std::vector<Message> messages;
    int dialogShowings = 0;
    // What each showing looked like when it opened.
    struct Showing {
        int clientHeight;
        bool mustChangeShown;
        bool mustChangeChecked;
        bool passwordEmpty;
        bool confirmationEmpty;
        QString accountLine;  // empty when not shown
        QString mismatchText; // empty when not shown
        bool warningShown;
        bool unlockShown;
        bool unlockChecked;
        bool enableShown;
        bool enableChecked;
        bool mustChangeEnabled;
        bool noExpiryNoteShown;
        bool confirmShown; // a protected account's reset asks to be confirmed
        bool okEnabled;
    };
    std::vector<Showing> showings;

private:
    std::deque<DialogStep> steps_;
};

// Ready-made steps.
ScriptedPresenter::DialogStep TypeAndPressOk(const QString& password, const QString& confirmation);
ScriptedPresenter::DialogStep TickAndPressOk(const QString& password, bool mustChange);
ScriptedPresenter::DialogStep PressCancel();
ScriptedPresenter::DialogStep TickAndPressCancel(bool mustChange);
// Escape on the dialog, as a user would press it.
ScriptedPresenter::DialogStep PressEscape();
