#pragma once

// The one door through which the password tool shows modal things: message
// boxes and the password dialog. Window tests put their own presenter here to
// read the messages and answer the dialog.

#include <QString>

class QDialog;
class QWidget;

class ModalPresenter {
public:
    enum class Icon { Error, Information };

    virtual ~ModalPresenter() = default;

    // A modal message box with the icon, the text and one OK button.
    virtual void ShowMessage(QWidget* parent, Icon icon, const QString& text) = 0;
    // Shows dialog modally and returns once it has closed.
    virtual void RunDialog(QDialog& dialog) = 0;
};

// The presenter of the real program: QMessageBox and QDialog::exec.
class WindowModalPresenter final : public ModalPresenter {
public:
    void ShowMessage(QWidget* parent, Icon icon, const QString& text) override;
    void RunDialog(QDialog& dialog) override;
};
