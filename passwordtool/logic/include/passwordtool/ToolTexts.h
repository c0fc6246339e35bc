#pragma once

// Every text the password tool shows, as French/English pairs picked by French
// mode where they are used. "%1", "%2" mark where values go.

#include <QString>

namespace PasswordTool {

struct TextPair {
    const char* french; // UTF-8
    const char* english;
};

inline QString Pick(const TextPair& text, bool french)
{
    return QString::fromUtf8(french ? text.french : text.english);
}

namespace Texts {

// Main window
inline constexpr char WindowTitle[] = "Vesk Passwords | V%1 | %2";
inline constexpr char ProgramVersion[] = "1.0";
inline constexpr char StatusHint[] = "%1 : %2 : %3";
inline constexpr TextPair SearchGroup{" Recherche des utilisateurs ", "Finding users"};
inline constexpr TextPair BaseLabel{"Base LDAP (lecture seule)", "LDAP Base (read only)"};
inline constexpr TextPair SearchLabel{"Prénom ou Nom ou Identifiant",
                                      "First name or last name or identifier"};
inline constexpr TextPair ColumnIdentifier{"Identifiant", "Identifier"};
inline constexpr TextPair ColumnLastName{"Nom", "Last name"};
inline constexpr TextPair ColumnFirstName{"Prénom", "First name"};
inline constexpr TextPair ColumnContainer{"Conteneur", "Container"};
inline constexpr TextPair NotFound{"Aucun élément trouvé !", "No element found !"};

// Tip of a row
inline constexpr TextPair TipFullName{"Nom complet : %1", "Full name : %1"};
inline constexpr TextPair TipId{"Id : %1", "Id : %1"};
inline constexpr TextPair TipTitle{"Titre : %1", "Title : %1"};
inline constexpr TextPair TipFirstName{"Prénom : %1", "First name : %1"};
inline constexpr TextPair TipLastName{"Nom : %1", "Last name : %1"};
inline constexpr TextPair TipMail{"Email : %1", "Email : %1"};
inline constexpr TextPair TipDn{"FQDN : %1", "FQDN : %1"};

// Password dialog
inline constexpr TextPair DialogTitle{"Sécurité", "Security"};
inline constexpr TextPair PasswordGroup{" Saisie du mot de passe ", " Enter password "};
inline constexpr TextPair PasswordLabel{"Mot de passe", "Password"};
inline constexpr TextPair ConfirmationLabel{"Confirmation", "Confirmation"};
inline constexpr TextPair MustChangeBox{
    "L'utilisateur devra changer de mot à la prochaine ouverture de session",
    "User must change password at next logon"};
inline constexpr TextPair OkButton{"&OK", "OK"};
inline constexpr TextPair CancelButton{"&Annuler", "Cancel"};
inline constexpr TextPair PasswordChanged{"Le mot de passe a été changé !",
                                          "Password has been changed !"};
inline constexpr TextPair PasswordNotChanged{"Le mot de passe n'a pas été changé !",
                                             "Password has not been changed !"};
inline constexpr char FailureDetail[] = "%1 (Code : %2)";

// Busy window: French in both modes
inline constexpr char BusyTitle[] = "Opération en cours ...";
inline constexpr char StopButton[] = "&Arrêter";
inline constexpr char StopHint[] = "Cliquer ici pour arrêter le processus";

// Message boxes: the class library's own titles and button, French in both modes
inline constexpr char ErrorBoxTitle[] = "Erreur";
inline constexpr char InformationBoxTitle[] = "Informations";
inline constexpr char OkBoxButton[] = "OK";

} // namespace Texts

} // namespace PasswordTool
