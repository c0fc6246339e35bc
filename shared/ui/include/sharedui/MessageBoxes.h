#pragma once

// The screen side of both programs' message-box seams: a modal box with an icon, a title,
// the text and one button. The text is shown as written, never as markup: it carries
// outside data (paths, names, distinguished names, the directory's answers).

#include <QString>

class QWidget;

namespace SharedUi {

enum class MessageIcon { Error, Information };

void ShowMessageBox(QWidget* parent, MessageIcon icon, const QString& title, const QString& text,
                    const QString& okCaption);

} // namespace SharedUi
