/*
 * Builds the three windows, with the main window owning the other two, then hands both to it as
 * companions.
 */
#include "ProgramWindows.h"

ProgramWindows::ProgramWindows(ModalPresenter& presenter, const QString& programFolder)
    : FichePrincipale(presenter, programFolder)
    , FicheEnCours(&FichePrincipale)
    , FicheMotDePasse(&FichePrincipale, presenter)
{
    FichePrincipale.SetCompanions(&FicheEnCours, &FicheMotDePasse);
}
