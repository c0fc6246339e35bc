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
    QString proposedName; // with its suffix: "Journal_jean.dupont.RTF"
    QString defaultSuffix; // ".RTF"
};

// The file to write for a save dialog's answer: the default suffix is added unless the
// name already ends with it or the user typed another extension. A name without a full
// stop, or the proposed name without its suffix (whose entry name may hold full stops,
// as jean.dupont does), has no extension of its own. Empty stays empty (cancelled).
QString WithDefaultSuffix(const QString& chosen, const SaveFileRequest& request);

class Presenter {
public:
    virtual ~Presenter() = default;
    // Modal, the icon of its kind, one "OK" button; returns when it is closed.
    virtual void ShowMessage(QWidget* parent, MessageKind kind, const QString& text) = 0;
    // The chosen path, empty when the user cancels. Replacing an existing file is
    // confirmed by the user first.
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
