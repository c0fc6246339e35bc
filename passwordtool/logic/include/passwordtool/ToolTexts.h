/*
 * Holds every text the password tool shows. Most are TextPair constants, and Pick turns one into a
 * QString for the chosen language at its point of use. The plain char constants hold a single text
 * used the same way in both modes: the window title, the status hint, the busy window and the
 * message boxes. Singular and plural forms are separate pairs, so callers pick one by count before
 * filling in "%1".
 */
#pragma once

// Every text the password tool shows, as French/English pairs picked by French
// mode where they are used. "%1", "%2" mark where values go.

#include <QString>

namespace PasswordTool {

// Both pointers are expected to point at string literals, so a TextPair stays valid for the whole
// run.
struct TextPair {
    const char* french; // UTF-8
    const char* english;
};

inline QString Pick(const TextPair& text, bool french)
{
    // Both languages are decoded as UTF-8. The French texts need it for their accented letters,
    // and some English texts need it too, such as the "…" of the menu entries. Each call builds a
    // new QString.
    return QString::fromUtf8(french ? text.french : text.english);
}

namespace Texts {

// Main window
inline constexpr char WindowTitle[] = "Vesk Passwords | V%1 | %2";
// A plain text, the same in both languages.
inline constexpr char ProgramVersion[] = "1.0";
// Three values separated by " : ", so a, b and c give "a : b : c".
inline constexpr char StatusHint[] = "%1 : %2 : %3";
inline constexpr TextPair SearchGroup{" Recherche des utilisateurs ", "Finding users"};
inline constexpr TextPair BaseLabel{"Base LDAP (lecture seule)", "LDAP Base (read only)"};
inline constexpr TextPair SearchLabel{"Prénom ou Nom ou Identifiant",
                                      "First name or last name or identifier"};
// The captions of the four columns: the row's caption, then its first three further texts (last
// name, first name, container).
inline constexpr TextPair ColumnIdentifier{"Identifiant", "Identifier"};
inline constexpr TextPair ColumnLastName{"Nom", "Last name"};
inline constexpr TextPair ColumnFirstName{"Prénom", "First name"};
inline constexpr TextPair ColumnContainer{"Conteneur", "Container"};
inline constexpr TextPair NotFound{"Aucun élément trouvé !", "No element found !"};
// Why a search could not run, what cut it short; a second line gives the
// system text and the code (FailureDetail).
inline constexpr TextPair SearchFailed{"La recherche n'a pas pu être faite !",
                                       "The search could not be done !"};
// %1 is the base that could not be found.
inline constexpr TextPair BaseMissing{"La base LDAP n'existe pas : %1",
                                      "The LDAP base does not exist : %1"};
inline constexpr TextPair ListIncomplete{"La liste est incomplète !", "The list is incomplete !"};
// After the row count when Stop ended the search.
inline constexpr TextPair ListStopped{" (liste incomplète : recherche arrêtée)",
                                      " (incomplete list : search stopped)"};

// Tip of a row
inline constexpr TextPair TipFullName{"Nom complet : %1", "Full name : %1"};
// The same text in both languages, but kept as a pair so that every tip line goes through Pick.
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
    "L'utilisateur devra changer de mot de passe à la prochaine ouverture de session",
    "User must change password at next logon"};
// The "&" in a Qt button text marks its keyboard shortcut letter. Only the French captions carry
// one.
inline constexpr TextPair OkButton{"&OK", "OK"};
inline constexpr TextPair CancelButton{"&Annuler", "Cancel"};
inline constexpr TextPair PasswordChanged{"Le mot de passe a été changé !",
                                          "Password has been changed !"};
inline constexpr TextPair PasswordNotChanged{"Le mot de passe n'a pas été changé !",
                                             "Password has not been changed !"};
// One text for both languages: a system text T and code 49 give "T (Code : 49)".
inline constexpr char FailureDetail[] = "%1 (Code : %2)";
// What a reset set besides the password, and what it could not.
inline constexpr TextPair MustChangeSet{"L'utilisateur devra le changer à la prochaine ouverture de session.",
                                        "The user must change it at the next logon."};
// Both never-expires texts say that a change at the next logon will not be asked. MustChangeSet is
// the text for the case where it is set.
inline constexpr TextPair NeverExpiresNoChange{
    "Le mot de passe n'expire jamais : l'utilisateur ne sera pas invité à le changer.",
    "The password never expires : the user will not be asked to change it."};
inline constexpr TextPair NeverExpiresNote{
    "Le mot de passe de ce compte n'expire jamais : le changement ne sera pas demandé.",
    "This account's password never expires : the change will not be asked."};
// A reset given up with Stop, told from what the account says afterwards.
inline constexpr TextPair StoppedBeforeSending{"Arrêté avant l'envoi au contrôleur.",
                                               "Stopped before it was sent to the controller."};
// Worded for the three outcomes of a stopped write: recorded, not recorded, and unknown when the
// account could not be read back.
inline constexpr TextPair StoppedButRecorded{"Le contrôleur l'a enregistré avant l'arrêt.",
                                             "The controller recorded it before the stop."};
inline constexpr TextPair StoppedNotRecorded{"Arrêté avant que le contrôleur ne l'enregistre.",
                                             "Stopped before the controller recorded it."};
inline constexpr TextPair StoppedOutcomeUnknown{
    "On ne sait pas si le mot de passe a été changé : le compte n'a pas pu être relu !",
    "Whether the password was changed is not known : the account could not be read back !"};
// The rules a typed password breaks, found before it is sent.
inline constexpr TextPair RulesBroken{"Le mot de passe ne respecte pas les règles du domaine :",
                                      "The password breaks the domain's rules :"};
// Chosen by count: 1 takes the singular RuleTooShortOne ("at least 1 character"), and 7 takes this
// one ("at least 7 characters").
inline constexpr TextPair RuleTooShort{"trop court : au moins %1 caractères", "too short : at least %1 characters"};
inline constexpr TextPair RuleTooShortOne{"trop court : au moins %1 caractère", "too short : at least %1 character"};
// Has no placeholder; it is shown as it stands.
inline constexpr TextPair RuleClasses{
    "pas assez varié : il faut trois sortes de caractères parmi majuscules, minuscules, chiffres et signes",
    "not varied enough : three kinds of characters are needed among capitals, small letters, digits and signs"};
// %1 is the logon name or the display-name part found in the password.
inline constexpr TextPair RuleAccountName{"contient le nom du compte : %1",
                                          "contains the account's name : %1"};
// A reset of a built-in or protected account asks first.
inline constexpr TextPair ProtectedConfirm{"Confirmer la réinitialisation de ce compte protégé",
                                           "Confirm the reset of this protected account"};

// Account state: the tip's line and the icon's meaning
inline constexpr TextPair TipState{"État : %1", "State : %1"};
inline constexpr TextPair StateActive{"actif", "active"};
inline constexpr TextPair StateDisabled{"désactivé", "disabled"};
inline constexpr TextPair StateLockedOut{"verrouillé", "locked out"};
inline constexpr TextPair StateMustChange{"doit changer de mot de passe", "must change password"};
inline constexpr TextPair StateExpired{"mot de passe expiré", "password expired"};
inline constexpr TextPair StateNeverExpires{"mot de passe sans expiration", "password never expires"};
inline constexpr TextPair StateUnknown{"inconnu", "unknown"};
// With 2,000 rows this gives "2,000 user(s)". ListStopped starts with a blank because it is
// appended directly after this text.
inline constexpr TextPair RowCount{"%1 utilisateur(s)", "%1 user(s)"};
inline constexpr TextPair MenuResetPassword{"Réinitialiser le mot de passe…", "Reset password…"};
inline constexpr TextPair MenuCopyLogonName{"Copier le nom de connexion", "Copy logon name"};

// Account line, choices and warnings of the password dialog
inline constexpr TextPair AccountLine{"Compte : %1", "Account : %1"};
inline constexpr TextPair AccountContainer{"Conteneur : %1", "Container : %1"};
// Shown for accounts counted as built-in or protected, the case where ProtectedConfirm also asks
// before a reset.
inline constexpr TextPair ProtectedWarning{
    "Attention : compte intégré ou protégé du domaine",
    "Warning : built-in or protected domain account"};
inline constexpr TextPair Mismatch{"Les mots de passe ne correspondent pas",
                                   "The passwords do not match"};
// The choices to unlock a locked-out account and to enable a disabled one.
inline constexpr TextPair UnlockBox{"Déverrouiller le compte", "Unlock the account"};
inline constexpr TextPair EnableBox{"Activer le compte", "Enable the account"};
inline constexpr TextPair GenerateButton{"Générer", "Generate"};
// Show and Hide name the same button in turn, as it reveals or masks the typed password.
inline constexpr TextPair ShowButton{"Afficher", "Show"};
inline constexpr TextPair HideButton{"Masquer", "Hide"};
inline constexpr TextPair StillDisabled{"Le compte reste désactivé : l'utilisateur ne peut pas ouvrir de session.",
                                        "The account is still disabled : the user cannot log on."};

// The domain's password rules
inline constexpr TextPair PolicyMinLengthOne{"au moins %1 caractère", "at least %1 character"};
// Plural form; a minimum of 1 takes PolicyMinLengthOne.
inline constexpr TextPair PolicyMinLength{"au moins %1 caractères", "at least %1 characters"};
inline constexpr TextPair PolicyComplexity{"complexité exigée", "complexity required"};
inline constexpr TextPair PolicyHistoryOne{"différent du dernier", "different from the last one"};
// 24 gives "different from the last 24"; a history of 1 takes PolicyHistoryOne.
inline constexpr TextPair PolicyHistory{"différent des %1 derniers", "different from the last %1"};
// Four forms for the minimum age, in days or in hours, singular for a count of 1 and plural
// otherwise.
inline constexpr TextPair PolicyMinAgeDay{"%1 jour au moins entre deux changements",
                                          "%1 day at least between two changes"};
inline constexpr TextPair PolicyMinAgeDays{"%1 jours au moins entre deux changements",
                                           "%1 days at least between two changes"};
inline constexpr TextPair PolicyMinAgeHour{"%1 heure au moins entre deux changements",
                                           "%1 hour at least between two changes"};
inline constexpr TextPair PolicyMinAgeHours{"%1 heures au moins entre deux changements",
                                            "%1 hours at least between two changes"};
// The text used when the domain enforces no rule at all.
inline constexpr TextPair PolicyNone{"Aucune règle de mot de passe", "No password rules"};

// Busy window: French in both modes
inline constexpr char BusyTitle[] = "Opération en cours ...";
// The "&" gives the Stop button its shortcut letter.
inline constexpr char StopButton[] = "&Arrêter";
inline constexpr char StopHint[] = "Cliquer ici pour arrêter le processus";

// Message boxes: the class library's own titles and button, French in both modes
inline constexpr char ErrorBoxTitle[] = "Erreur";
// Message box titles and button, the same texts in both modes.
inline constexpr char InformationBoxTitle[] = "Informations";
inline constexpr char OkBoxButton[] = "OK";

} // namespace Texts

} // namespace PasswordTool
