// VeskJournal: the session log console.

#include "UnitFicheAPropos.h"
#include "UnitFichePrincipale.h"
#include "Variables.h"
#include "shared/Utils.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    Variables::FrenchMode = Utils::IsFrenchLocale(Utils::LocaleText(Utils::kLocaleAbbreviatedLanguageName));
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VeskJournal"));

    TFichePrincipale mainWindow;
    FichePrincipale = &mainWindow;
    FicheAPropos = new TFicheAPropos(&mainWindow);
    mainWindow.show();
    return QApplication::exec();
}
