/*
 * Builds a QMessageBox with no standard buttons, adds the one caption as its accept button, shows
 * the text as plain text, and blocks the whole application until the box closes.
 */
#include "sharedui/MessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

namespace SharedUi {

void ShowMessageBox(QWidget* parent, MessageIcon icon, const QString& title, const QString& text,
                    const QString& okCaption)
{
    QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information, title,
                    text, QMessageBox::NoButton, parent);
    box.addButton(okCaption, QMessageBox::AcceptRole);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace SharedUi
