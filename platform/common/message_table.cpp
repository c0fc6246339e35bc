// Our own texts for the codes this layer and the directory return, in English
// and in French, one table per code space.

#include "platform/message_table.h"

#include "platform/host_services.h"

#include <algorithm>
#include <string_view>

namespace platform {
namespace {

// One row of a message table: a result code and its English and French text. Tables are searched
// by code alone, so if a code were listed twice only its first row would ever be returned.
struct Message {
    ResultCode code;
    // These are views over string literals, so the text lasts for the whole run and TextOf can
    // hand it out without copying. Every shown row ends in a CR LF pair, which FormatMessage
    // counts in the length it returns.
    std::u16string_view english;
    // If this is empty, TextOf falls back to the English text.
    std::u16string_view french;
};

// Windows system and network errors, and the directory's Windows errors.
constexpr Message kWindowsMessages[] = {
    {0, u"The operation succeeded.\r\n", u"L'opération a réussi.\r\n"},
    {2, u"The system cannot find the file specified.\r\n",
     u"Le système ne trouve pas le fichier indiqué.\r\n"},
    {3, u"The system cannot find the path specified.\r\n",
     u"Le système ne trouve pas le chemin d'accès indiqué.\r\n"},
    {5, u"Access denied: you do not have the rights for this operation.\r\n",
     u"Accès refusé : vous n'avez pas les droits pour cette opération.\r\n"},
    {8, u"There is not enough memory to finish the operation.\r\n",
     u"La mémoire ne suffit pas pour terminer l'opération.\r\n"},
    {14, u"The system ran out of memory.\r\n", u"Le système manque de mémoire.\r\n"},
    {50, u"The request is not supported.\r\n", u"La requête n'est pas prise en charge.\r\n"},
    {87, u"One of the values given is not valid.\r\n",
     u"Une des valeurs données n'est pas valide.\r\n"},
    {111, u"The name is too long for the buffer given.\r\n",
     u"Le nom est trop long pour la mémoire tampon donnée.\r\n"},
    {112, u"There is not enough space on the disk.\r\n",
     u"L'espace disque est insuffisant.\r\n"},
    {122, u"The buffer given is too small for the data.\r\n",
     u"La mémoire tampon donnée est trop petite pour les données.\r\n"},
    {234, u"More data is available than the buffer can hold.\r\n",
     u"Il y a plus de données que la mémoire tampon ne peut en contenir.\r\n"},
    {1004, u"The kind of information asked for is not known.\r\n",
     u"Le type d'information demandé est inconnu.\r\n"},
    {1223, u"The operation was cancelled by the user.\r\n",
     u"L'opération a été annulée par l'utilisateur.\r\n"},
    {1307, u"This security identifier cannot become the owner of the object.\r\n",
     u"Cet identificateur de sécurité ne peut pas devenir propriétaire de l'objet.\r\n"},
    {1311, u"No logon server is available to handle the request.\r\n",
     u"Aucun serveur d'ouverture de session n'est disponible pour traiter la demande.\r\n"},
    {1312, u"No Kerberos credentials: obtain a ticket with kinit or log on to the domain.\r\n",
     u"Aucun ticket Kerberos valide : obtenez-en un avec kinit ou ouvrez une session sur le "
     u"domaine.\r\n"},
    {1325, u"The domain refused the new password.\r\n"
           u"It may be too short, too simple, or one that was used recently.\r\n",
     u"Le domaine a refusé le nouveau mot de passe.\r\n"
     u"Il est peut-être trop court, trop simple, ou déjà utilisé récemment.\r\n"},
    {1326, u"The user name or the password is wrong.\r\n",
     u"Le nom d'utilisateur ou le mot de passe est incorrect.\r\n"},
    {1332, u"The user's name is not available in that form.\r\n",
     u"Le nom de l'utilisateur n'existe pas sous cette forme.\r\n"},
    {1355, u"The domain is not known or cannot be reached.\r\n",
     u"Le domaine est inconnu ou injoignable.\r\n"},
    {1722, u"The server cannot be reached.\r\n", u"Le serveur est injoignable.\r\n"},
    {1787, u"This computer has no account in the domain.\r\n",
     u"Cet ordinateur n'a pas de compte dans le domaine.\r\n"},
    {2453, u"No domain controller could be found for the domain.\r\n",
     u"Aucun contrôleur de domaine n'a été trouvé pour le domaine.\r\n"},
    {8202, u"The object has no such attribute or value.\r\n",
     u"L'objet n'a pas cet attribut ou cette valeur.\r\n"},
    {8203, u"The value does not have the attribute's syntax.\r\n",
     u"La valeur n'a pas la syntaxe de l'attribut.\r\n"},
    {8204, u"The attribute type is not defined in the directory.\r\n",
     u"Le type d'attribut n'est pas défini dans l'annuaire.\r\n"},
    {8205, u"The attribute or value is already there.\r\n",
     u"L'attribut ou la valeur existe déjà.\r\n"},
    {8206, u"The directory server is busy.\r\n", u"Le serveur d'annuaire est occupé.\r\n"},
    {8207, u"The directory service is not available.\r\n",
     u"Le service d'annuaire n'est pas disponible.\r\n"},
    {8212, u"The change breaks the rules of the object's class.\r\n",
     u"La modification enfreint les règles de la classe de l'objet.\r\n"},
    {8213, u"This cannot be done on an object that has children.\r\n",
     u"Impossible sur un objet qui a des enfants.\r\n"},
    {8214, u"This cannot be done on the object's naming attribute.\r\n",
     u"Impossible sur l'attribut de nommage de l'objet.\r\n"},
    {8215, u"The object's class cannot be changed.\r\n",
     u"La classe de l'objet ne peut pas être changée.\r\n"},
    {8224, u"The directory server reported an operations error.\r\n",
     u"Le serveur d'annuaire a signalé une erreur d'opération.\r\n"},
    {8225, u"The directory server reported a protocol error.\r\n",
     u"Le serveur d'annuaire a signalé une erreur de protocole.\r\n"},
    {8226, u"The time limit of the directory request was exceeded.\r\n",
     u"Le délai de la requête à l'annuaire est dépassé.\r\n"},
    {8227, u"The size limit of the directory request was exceeded.\r\n",
     u"La limite de taille de la requête à l'annuaire est dépassée.\r\n"},
    {8228, u"The directory server's administrative limit was exceeded.\r\n",
     u"La limite administrative du serveur d'annuaire est dépassée.\r\n"},
    {8229, u"The comparison came out false.\r\n", u"La comparaison est fausse.\r\n"},
    {8230, u"The comparison came out true.\r\n", u"La comparaison est vraie.\r\n"},
    {8231, u"The directory server does not support this way of signing in.\r\n",
     u"Le serveur d'annuaire ne prend pas en charge ce mode d'authentification.\r\n"},
    {8232, u"The directory server requires a stronger way of signing in.\r\n",
     u"Le serveur d'annuaire exige une authentification plus forte.\r\n"},
    {8233, u"This way of signing in is not appropriate here.\r\n",
     u"Ce mode d'authentification ne convient pas ici.\r\n"},
    {8234, u"The way of signing in is not known.\r\n",
     u"Le mode d'authentification est inconnu.\r\n"},
    {8235, u"The directory server referred the request elsewhere.\r\n",
     u"Le serveur d'annuaire a renvoyé la requête ailleurs.\r\n"},
    {8236, u"A critical extension of the request is not available.\r\n",
     u"Une extension critique de la requête n'est pas disponible.\r\n"},
    {8237, u"The directory requires an encrypted connection for this operation.\r\n",
     u"L'annuaire exige une connexion chiffrée pour cette opération.\r\n"},
    {8238, u"The matching rule does not suit the attribute.\r\n",
     u"La règle de correspondance ne convient pas à l'attribut.\r\n"},
    {8239, u"The directory refused the value: a constraint was violated.\r\n",
     u"L'annuaire a refusé la valeur : une contrainte n'est pas respectée.\r\n"},
    {8240, u"There is no such object in the directory.\r\n",
     u"Cet objet n'existe pas dans l'annuaire.\r\n"},
    {8241, u"An alias in the directory has a problem.\r\n",
     u"Un alias de l'annuaire pose un problème.\r\n"},
    {8242, u"The distinguished name is not valid.\r\n",
     u"Le nom distinctif n'est pas valide.\r\n"},
    {8243, u"The object is a leaf.\r\n", u"L'objet est une feuille.\r\n"},
    {8244, u"An alias could not be followed.\r\n", u"Un alias n'a pas pu être suivi.\r\n"},
    {8245, u"The directory server is unwilling to do this.\r\n",
     u"Le serveur d'annuaire refuse de le faire.\r\n"},
    {8246, u"The directory server detected a loop.\r\n",
     u"Le serveur d'annuaire a détecté une boucle.\r\n"},
    {8247, u"The name breaks the naming rules of the directory.\r\n",
     u"Le nom enfreint les règles de nommage de l'annuaire.\r\n"},
    {8248, u"The result of the request is too large.\r\n",
     u"Le résultat de la requête est trop volumineux.\r\n"},
    {8249, u"The request concerns several directory servers.\r\n",
     u"La requête concerne plusieurs serveurs d'annuaire.\r\n"},
    {8250, u"The directory server cannot be reached.\r\n",
     u"Le serveur d'annuaire est injoignable.\r\n"},
    {8251, u"A local error occurred in the directory client.\r\n",
     u"Une erreur locale s'est produite dans le client d'annuaire.\r\n"},
    {8252, u"The directory client could not encode the request.\r\n",
     u"Le client d'annuaire n'a pas pu encoder la requête.\r\n"},
    {8253, u"The directory client could not decode the answer.\r\n",
     u"Le client d'annuaire n'a pas pu décoder la réponse.\r\n"},
    {8254, u"The search filter is not valid.\r\n", u"Le filtre de recherche n'est pas valide.\r\n"},
    {8255, u"A parameter of the directory request is not valid.\r\n",
     u"Un paramètre de la requête à l'annuaire n'est pas valide.\r\n"},
    {8256, u"The directory client does not support this.\r\n",
     u"Le client d'annuaire ne prend pas cela en charge.\r\n"},
    {8257, u"The directory server returned no results.\r\n",
     u"Le serveur d'annuaire n'a renvoyé aucun résultat.\r\n"},
    {8258, u"A control of the request was not found.\r\n",
     u"Un contrôle de la requête est introuvable.\r\n"},
    {8259, u"The directory client detected a loop.\r\n",
     u"Le client d'annuaire a détecté une boucle.\r\n"},
    {8260, u"Too many referrals were followed.\r\n", u"Trop de renvois ont été suivis.\r\n"},
    {8305, u"The object already exists.\r\n", u"L'objet existe déjà.\r\n"},
    {8333, u"The directory object was not found.\r\n",
     u"L'objet de l'annuaire est introuvable.\r\n"},
    {8344, u"You do not have the rights for this directory operation.\r\n",
     u"Vous n'avez pas les droits pour cette opération sur l'annuaire.\r\n"},
};

// HRESULTs outside the Windows facility (those inside read kWindowsMessages).
constexpr Message kComMessages[] = {
    {0x80004001, u"Not implemented.\r\n", u"Non implémenté.\r\n"},
    {0x80004002, u"The object does not offer the interface asked for.\r\n",
     u"L'objet n'offre pas l'interface demandée.\r\n"},
    {0x80004003, u"A pointer is not valid.\r\n", u"Un pointeur n'est pas valide.\r\n"},
    {0x80004005, u"Unspecified error.\r\n", u"Erreur non spécifiée.\r\n"},
    {0x80005000, u"The directory path is not valid.\r\n",
     u"Le chemin d'annuaire n'est pas valide.\r\n"},
    {0x80005004, u"The directory object is not known.\r\n",
     u"L'objet d'annuaire est inconnu.\r\n"},
    {0x80005005, u"The property is not set.\r\n", u"La propriété n'est pas définie.\r\n"},
    {0x80005008, u"A parameter of the directory object is not valid.\r\n",
     u"Un paramètre de l'objet d'annuaire n'est pas valide.\r\n"},
    {0x8000500C, u"The value cannot be converted to the type asked for.\r\n",
     u"La valeur ne peut pas être convertie dans le type demandé.\r\n"},
    {0x8000500D, u"The property was not found in the cache.\r\n",
     u"La propriété est introuvable dans le cache.\r\n"},
    {0x8009030E, u"No Kerberos credentials: obtain a ticket with kinit or log on to the domain.\r\n",
     u"Aucun ticket Kerberos valide : obtenez-en un avec kinit ou ouvrez une session sur le "
     u"domaine.\r\n"},
};

// LDAP result codes, in the Windows client's numbering.
constexpr Message kLdapMessages[] = {
    {0x00, u"Success.\r\n", u"Succès.\r\n"},
    {0x01, u"The directory server reported an operations error.\r\n",
     u"Le serveur d'annuaire a signalé une erreur d'opération.\r\n"},
    {0x02, u"The directory server reported a protocol error.\r\n",
     u"Le serveur d'annuaire a signalé une erreur de protocole.\r\n"},
    {0x03, u"The time limit of the search was exceeded.\r\n",
     u"Le délai de la recherche est dépassé.\r\n"},
    {0x04, u"The size limit of the search was exceeded.\r\n",
     u"La limite de taille de la recherche est dépassée.\r\n"},
    {0x05, u"The comparison came out false.\r\n", u"La comparaison est fausse.\r\n"},
    {0x06, u"The comparison came out true.\r\n", u"La comparaison est vraie.\r\n"},
    {0x07, u"The directory server does not support this way of signing in.\r\n",
     u"Le serveur d'annuaire ne prend pas en charge ce mode d'authentification.\r\n"},
    {0x08, u"The directory server requires a stronger way of signing in.\r\n",
     u"Le serveur d'annuaire exige une authentification plus forte.\r\n"},
    {0x09, u"Partial results were returned.\r\n", u"Des résultats partiels ont été renvoyés.\r\n"},
    {0x0A, u"The directory server referred the request elsewhere.\r\n",
     u"Le serveur d'annuaire a renvoyé la requête ailleurs.\r\n"},
    {0x0B, u"The directory server's administrative limit was exceeded.\r\n",
     u"La limite administrative du serveur d'annuaire est dépassée.\r\n"},
    {0x0C, u"A critical extension of the request is not available.\r\n",
     u"Une extension critique de la requête n'est pas disponible.\r\n"},
    {0x0D, u"The directory requires an encrypted connection.\r\n",
     u"L'annuaire exige une connexion chiffrée.\r\n"},
    {0x0E, u"The authentication is still in progress.\r\n",
     u"L'authentification est encore en cours.\r\n"},
    {0x10, u"No such attribute.\r\n", u"Cet attribut n'existe pas.\r\n"},
    {0x11, u"Undefined attribute type.\r\n", u"Type d'attribut non défini.\r\n"},
    {0x12, u"The matching rule does not suit the attribute.\r\n",
     u"La règle de correspondance ne convient pas à l'attribut.\r\n"},
    {0x13, u"A constraint was violated.\r\n", u"Une contrainte n'est pas respectée.\r\n"},
    {0x14, u"The attribute or value exists already.\r\n", u"L'attribut ou la valeur existe déjà.\r\n"},
    {0x15, u"Invalid attribute syntax.\r\n", u"Syntaxe d'attribut non valide.\r\n"},
    {0x20, u"No such object.\r\n", u"Cet objet n'existe pas.\r\n"},
    {0x21, u"An alias in the directory has a problem.\r\n",
     u"Un alias de l'annuaire pose un problème.\r\n"},
    {0x22, u"Invalid distinguished name syntax.\r\n", u"Syntaxe de nom distinctif non valide.\r\n"},
    {0x23, u"The object is a leaf.\r\n", u"L'objet est une feuille.\r\n"},
    {0x24, u"An alias could not be followed.\r\n", u"Un alias n'a pas pu être suivi.\r\n"},
    {0x30, u"Inappropriate authentication.\r\n", u"Authentification inappropriée.\r\n"},
    {0x31, u"Invalid credentials.\r\n", u"Informations d'identification non valides.\r\n"},
    {0x32, u"Insufficient access rights.\r\n", u"Droits d'accès insuffisants.\r\n"},
    {0x33, u"The directory server is busy.\r\n", u"Le serveur d'annuaire est occupé.\r\n"},
    {0x34, u"The directory server is unavailable.\r\n",
     u"Le serveur d'annuaire n'est pas disponible.\r\n"},
    {0x35, u"The directory server is unwilling to perform the operation.\r\n",
     u"Le serveur d'annuaire refuse d'effectuer l'opération.\r\n"},
    {0x36, u"The directory server detected a loop.\r\n",
     u"Le serveur d'annuaire a détecté une boucle.\r\n"},
    {0x40, u"Naming violation.\r\n", u"Violation des règles de nommage.\r\n"},
    {0x41, u"Object class violation.\r\n", u"Violation de la classe d'objet.\r\n"},
    {0x42, u"Not allowed on a non-leaf object.\r\n",
     u"Interdit sur un objet qui n'est pas une feuille.\r\n"},
    {0x43, u"Not allowed on the naming attribute.\r\n", u"Interdit sur l'attribut de nommage.\r\n"},
    {0x44, u"The entry already exists.\r\n", u"L'entrée existe déjà.\r\n"},
    {0x45, u"The object class cannot be modified.\r\n",
     u"La classe d'objet ne peut pas être modifiée.\r\n"},
    {0x46, u"The result of the request is too large.\r\n",
     u"Le résultat de la requête est trop volumineux.\r\n"},
    {0x47, u"The operation affects several directory servers.\r\n",
     u"L'opération concerne plusieurs serveurs d'annuaire.\r\n"},
    {0x50, u"An unknown directory error occurred.\r\n",
     u"Une erreur d'annuaire inconnue s'est produite.\r\n"},
    {0x51, u"The directory server is down or cannot be reached.\r\n",
     u"Le serveur d'annuaire est arrêté ou injoignable.\r\n"},
    {0x52, u"A local error occurred in the directory client; check that you have valid Kerberos "
           u"credentials (kinit, or a logon to the domain).\r\n",
     u"Une erreur locale s'est produite dans le client d'annuaire ; vérifiez que vous avez un "
     u"ticket Kerberos valide (kinit, ou une session ouverte sur le domaine).\r\n"},
    {0x53, u"The request could not be encoded.\r\n", u"La requête n'a pas pu être encodée.\r\n"},
    {0x54, u"The answer could not be decoded.\r\n", u"La réponse n'a pas pu être décodée.\r\n"},
    {0x55, u"The directory server did not answer in time.\r\n",
     u"Le serveur d'annuaire n'a pas répondu à temps.\r\n"},
    {0x56, u"Unknown authentication method.\r\n", u"Méthode d'authentification inconnue.\r\n"},
    {0x57, u"The search filter is not valid.\r\n", u"Le filtre de recherche n'est pas valide.\r\n"},
    {0x58, u"The request was cancelled.\r\n", u"La requête a été annulée.\r\n"},
    {0x59, u"A parameter is not valid.\r\n", u"Un paramètre n'est pas valide.\r\n"},
    {0x5A, u"The directory client ran out of memory.\r\n",
     u"Le client d'annuaire manque de mémoire.\r\n"},
    {0x5B, u"No connection could be made to the directory server.\r\n",
     u"Aucune connexion n'a pu être établie avec le serveur d'annuaire.\r\n"},
    {0x5C, u"Not supported by this directory client.\r\n",
     u"Non pris en charge par ce client d'annuaire.\r\n"},
    {0x5D, u"Control not found.\r\n", u"Contrôle introuvable.\r\n"},
    {0x5E, u"No results were returned.\r\n", u"Aucun résultat n'a été renvoyé.\r\n"},
    {0x5F, u"More results are to be returned.\r\n", u"D'autres résultats restent à renvoyer.\r\n"},
    {0x60, u"Client loop detected.\r\n", u"Le client a détecté une boucle.\r\n"},
    {0x61, u"Referral limit exceeded.\r\n", u"Limite de renvois dépassée.\r\n"},
};

// A linear search in table order; N is deduced from the array, so only whole tables can be passed.
// It returns a pointer to the row inside the static table, which stays valid, or nullptr when no
// row has the code.
template <std::size_t N>
const Message* Find(const Message (&table)[N], ResultCode code)
{
    const auto it = std::find_if(std::begin(table), std::end(table),
                                 [code](const Message& m) { return m.code == code; });
    return it == std::end(table) ? nullptr : it;
}

// Decides whether French text is wanted. A neutral id defers to the user's POSIX locale; any other
// id is judged by its primary-language bits alone.
bool French(std::uint32_t languageId)
{
    // Only the low ten bits are compared, so ids that differ only above them, such as 0x040C and
    // 0x0C0C, both mask to 0x0C and both count as French.
    constexpr std::uint32_t kPrimaryLanguageMask = 0x3FF;
    constexpr std::uint32_t kLangFrenchPrimary = 0x0C;
    // The locale counts as French when its abbreviation starts with "FR": "fr_CA.UTF-8" gives
    // "FRC", a bare "fr" gives "FRA", and an empty locale gives "ENU", which is English.
    if (languageId == kLangNeutral)
        return AbbreviatedLanguageName(UserPosixLocale()).rfind("FR", 0) == 0;
    return (languageId & kPrimaryLanguageMask) == kLangFrenchPrimary;
}

// Picks the language once per message, so each message is shown in a single language.
std::u16string_view TextOf(const Message& message, std::uint32_t languageId)
{
    // French is used only when the row has a French text; otherwise the English one is returned.
    return French(languageId) && !message.french.empty() ? message.french : message.english;
}

} // namespace

// Fills buffer with a NUL-terminated text for code and returns the number of characters written
// without the terminator. It returns 0 and leaves buffer untouched on a missing flag, a null
// buffer, a zero size, an unknown code or too little room. size counts char16_t units, terminator
// included.
std::uint32_t FormatMessage(std::uint32_t flags, ResultCode code, std::uint32_t languageId,
                            char16_t* buffer, std::uint32_t size)
{
    // Only the kFormatMessageFromSystem bit of flags is looked at; any other bits are ignored.
    if (!(flags & kFormatMessageFromSystem) || !buffer || size == 0)
        return 0;
    const Message* message = nullptr;
    // Codes whose high 16 bits are 0x8007 are looked up by their low 16 bits, so 0x80070005 finds
    // row 5, the access-denied text. Other codes with the top bit set must match a COM row
    // exactly. Codes with the top bit clear are looked up as given, so 1223 finds the cancellation
    // text, while a bare LDAP code such as 0x20 finds nothing here.
    if ((code & 0xFFFF0000u) == 0x80070000u)
        message = Find(kWindowsMessages, code & 0xFFFFu);
    else if (code & 0x80000000u)
        message = Find(kComMessages, code);
    else
        message = Find(kWindowsMessages, code);
    // An unknown code gives the same 0 as bad arguments, so a caller cannot tell the two apart
    // from the result.
    if (!message)
        return 0;
    const std::u16string_view text = TextOf(*message, languageId);
    // There must be room for the terminator as well: a 30-character text needs size of at least
    // 31, and with size 30 nothing is written. Text is never cut short to fit.
    if (text.size() + 1 > size)
        return 0;
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = u'\0';
    // Every listed row has text, so a found message always yields a count above zero.
    return static_cast<std::uint32_t>(text.size());
}

// Looks ldapCode up only in the LDAP table, as given, without mapping it through LdapCodeToWin32,
// and picks the language by the same rule as FormatMessage.
std::u16string LdapErr2String(ResultCode ldapCode, std::uint32_t languageId)
{
    const Message* message = Find(kLdapMessages, ldapCode);
    // An unknown code, such as 0x0F, gives an empty string rather than a fallback text.
    return message ? std::u16string(TextOf(*message, languageId)) : std::u16string();
}

} // namespace platform
