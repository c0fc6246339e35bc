#pragma once

// The program's three windows, created in the order the program starts them:
// the main window (its FormCreate runs then), the busy window, the password
// dialog. They live together until the end.

#include "UnitFicheEnCours.h"
#include "UnitFicheMotDePasse.h"
#include "UnitFichePrincipale.h"

class ModalPresenter;

class ProgramWindows {
public:
    // programFolder: where VeskPasswords.cfg lies; empty means the program's folder.
    explicit ProgramWindows(ModalPresenter& presenter, const QString& programFolder = {});

    TFichePrincipale FichePrincipale;
    TFicheEnCours FicheEnCours;
    TFicheMotDePasse FicheMotDePasse;
};
