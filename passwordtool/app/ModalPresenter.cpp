/*
 * Real-program presenter: message boxes go through the shared message-box helper, with titles and
 * the button caption taken from the tool's texts, and dialogs run in their own modal loop.
 */
#include "ModalPresenter.h"

#include "passwordtool/ToolTexts.h"
#include "sharedui/MessageBoxes.h"

#include <QDialog>

void WindowModalPresenter::ShowMessage(QWidget* parent, Icon icon, const QString& text)
{
    using namespace PasswordTool::Texts;
    // The class library's titles and button caption are French in both modes.
    const bool error = icon == Icon::Error;
    // Only Icon::Error gets the error icon and title; every other value shows the information box.
    SharedUi::ShowMessageBox(parent, error ? SharedUi::MessageIcon::Error : SharedUi::MessageIcon::Information,
                             QString::fromUtf8(error ? ErrorBoxTitle : InformationBoxTitle), text,
                             QString::fromUtf8(OkBoxButton));
}

void WindowModalPresenter::RunDialog(QDialog& dialog)
{
    dialog.exec();
}
