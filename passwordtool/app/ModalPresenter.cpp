#include "ModalPresenter.h"

#include "passwordtool/ToolTexts.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

void WindowModalPresenter::ShowMessage(QWidget* parent, Icon icon, const QString& text)
{
    using namespace PasswordTool::Texts;
    // The class library's titles and button caption are French in both modes.
    const bool error = icon == Icon::Error;
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information,
                    QString::fromUtf8(error ? ErrorBoxTitle : InformationBoxTitle), text,
                    QMessageBox::NoButton, parent);
    box.addButton(QString::fromUtf8(OkBoxButton), QMessageBox::AcceptRole);
    // The texts carry outside data (names, DNs, directory answers): never markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void WindowModalPresenter::RunDialog(QDialog& dialog)
{
    dialog.exec();
}
