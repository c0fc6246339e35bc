// Every control of the password tool's windows that Tab reaches has a name a screen
// reader can say: the main window, the password dialog and the busy window, in both
// languages.

#include "FocusableNames.h"

#include "ProgramWindows.h"
#include "ScriptedPresenter.h"
#include "Variables.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

TEST(FocusableNames, EveryControlOfThePasswordToolIsNamed)
{
    for (const bool french : {true, false}) {
        SCOPED_TRACE(french ? "fr" : "en");
        Variables::FrenchMode = french;
        ScriptedPresenter presenter;
        QTemporaryDir folder;
        ProgramWindows windows(presenter, folder.path());
        windows.FichePrincipale.show();
        for (QWidget* w : std::initializer_list<QWidget*>{&windows.FichePrincipale, &windows.FicheMotDePasse,
                                                          &windows.FicheEnCours}) {
            const QStringList unnamed = FocusableNames::Unnamed(w);
            EXPECT_TRUE(unnamed.isEmpty()) << qPrintable(w->objectName() + QStringLiteral(": ") + unnamed.join(", "));
        }
    }
}
