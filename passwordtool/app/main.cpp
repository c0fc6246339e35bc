// VeskPassword: finds domain users and resets their passwords.

#include "ModalPresenter.h"
#include "ProgramWindows.h"
#include "Variables.h"

#include "shared/Utils.h"

#include <QApplication>

int main(int argc, char** argv)
{
    Variables::FrenchMode =
        Utils::IsFrenchLocale(Utils::LocaleText(Utils::kLocaleAbbreviatedLanguageName));
    QApplication application(argc, argv);
    WindowModalPresenter presenter;
    ProgramWindows windows(presenter);
    windows.FichePrincipale.show();
    return QApplication::exec();
}
