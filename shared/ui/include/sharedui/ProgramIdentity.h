#pragma once

// What the desktop sees of a running program: Qt's own texts in the program's language,
// the window icon, and the desktop entry its windows belong to.

#include <QIcon>
#include <QString>

class QCoreApplication;

namespace ProgramIdentity {

// Loads Qt's translations (dialogs, context menus, --help) for French when french is
// set; English needs none. False when they are not installed.
bool InstallQtTranslations(QCoreApplication& application, bool french);

// desktopName is the desktop entry's name without ".desktop" and the theme icon's name;
// builtIn is used when the icon theme has no such icon (a program not installed).
void SetDesktopIdentity(const QString& desktopName, const QIcon& builtIn);

} // namespace ProgramIdentity
