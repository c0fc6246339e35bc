#include "sharedui/ProgramIdentity.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ProgramIdentity {

bool InstallQtTranslations(QCoreApplication& application, bool french)
{
    if (!french)
        return true;
    // Owned by the application: translations are looked up for as long as it runs.
    auto* translator = new QTranslator(&application);
    if (!translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void SetDesktopIdentity(const QString& desktopName, const QIcon& builtIn)
{
    // Desktops match a window to its entry by this name (and by WM_CLASS, which the
    // entries name in StartupWMClass).
    QGuiApplication::setDesktopFileName(desktopName);
    QApplication::setWindowIcon(QIcon::fromTheme(desktopName, builtIn));
}

} // namespace ProgramIdentity
