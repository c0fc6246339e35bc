#pragma once

// The one seam through which the console shows modal message boxes and file
// dialogs. The window code never opens them itself, so that window tests can
// read what would be shown and answer it without a screen.

#include <QString>

class QDialog;
class QWidget;

namespace ConsoleDialogs {

enum class MessageKind { Error, Information };

struct SaveFileRequest {
    QString title;
    QString filter; // "text|pattern", as the windows' class library writes it
    QString proposedName;
    QString defaultSuffix; // ".RTF"
};

class Presenter {
public:
    virtual ~Presenter() = default;
    // Modal, the icon of its kind, one "OK" button; returns when it is closed.
    virtual void ShowMessage(QWidget* parent, MessageKind kind, const QString& text) = 0;
    // The chosen path, empty when the user cancels.
    virtual QString AskSaveFileName(QWidget* parent, const SaveFileRequest& request) = 0;
    // Shows a window of the console modally (the about box).
    virtual void ShowModal(QDialog* dialog) = 0;
};

// The presenter in use: the screen's unless another has been installed.
Presenter& Current();
// Installs another presenter (not owned); nullptr restores the screen's.
void Install(Presenter* presenter);

inline void ShowError(QWidget* parent, const QString& text)
{
    Current().ShowMessage(parent, MessageKind::Error, text);
}
inline void ShowInformation(QWidget* parent, const QString& text)
{
    Current().ShowMessage(parent, MessageKind::Information, text);
}

} // namespace ConsoleDialogs
