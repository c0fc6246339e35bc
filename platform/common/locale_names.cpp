/*
 * Turns a POSIX locale name into a three-letter Windows-style language abbreviation by looking it
 * up in a fixed table of language and territory pairs. The first row of each language is its
 * default, used when no territory is given. The first two letters of that default are the stem for
 * territories the table lacks.
 */
#include "platform/host_services.h"
#include "platform/ascii_case.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace platform {
namespace {

struct LocaleName {
    std::string_view language; // ISO 639
    std::string_view territory; // ISO 3166; empty: the language's main one
    std::string_view abbreviation;
};

// The Windows abbreviations: language in two letters plus one for the variant.
// The first row of a language is also its default.
constexpr std::array<LocaleName, 56> kNames = {{
    {"fr", "FR", "FRA"}, {"fr", "BE", "FRB"}, {"fr", "CA", "FRC"}, {"fr", "CH", "FRS"},
    {"fr", "LU", "FRL"}, {"fr", "MC", "FRM"},
    {"en", "US", "ENU"}, {"en", "GB", "ENG"}, {"en", "AU", "ENA"}, {"en", "CA", "ENC"},
    {"en", "NZ", "ENZ"}, {"en", "IE", "ENI"}, {"en", "ZA", "ENS"}, {"en", "IN", "ENN"},
    {"de", "DE", "DEU"}, {"de", "AT", "DEA"}, {"de", "CH", "DES"}, {"de", "LU", "DEL"},
    {"de", "LI", "DEC"},
    {"es", "ES", "ESN"}, {"es", "MX", "ESM"}, {"es", "AR", "ESS"},
    {"it", "IT", "ITA"}, {"it", "CH", "ITS"},
    {"nl", "NL", "NLD"}, {"nl", "BE", "NLB"},
    {"pt", "BR", "PTB"}, {"pt", "PT", "PTG"},
    {"ca", "ES", "CAT"}, {"eu", "ES", "EUQ"}, {"br", "FR", "BRE"}, {"oc", "FR", "OCI"},
    {"co", "FR", "COS"}, {"lb", "LU", "LBX"},
    {"da", "DK", "DAN"}, {"sv", "SE", "SVE"}, {"nb", "NO", "NOR"}, {"nn", "NO", "NON"},
    {"fi", "FI", "FIN"}, {"is", "IS", "ISL"},
    {"pl", "PL", "PLK"}, {"cs", "CZ", "CSY"}, {"sk", "SK", "SKY"}, {"hu", "HU", "HUN"},
    {"ro", "RO", "ROM"}, {"ru", "RU", "RUS"}, {"uk", "UA", "UKR"}, {"el", "GR", "ELL"},
    {"tr", "TR", "TRK"}, {"ar", "SA", "ARA"}, {"he", "IL", "HEB"},
    {"ja", "JP", "JPN"}, {"ko", "KR", "KOR"}, {"zh", "CN", "CHS"}, {"zh", "TW", "CHT"},
    {"vi", "VN", "VIT"},
}};

} // namespace

std::string AbbreviatedLanguageName(const std::string& posixLocale)
{
    // language[_territory][.codeset][@modifier]
    std::string_view name(posixLocale);
    // Codeset and modifier are cut first, so "de_AT.UTF-8@euro" is looked up as "de_AT".
    name = name.substr(0, name.find_first_of(".@"));
    // An empty locale, C and POSIX all give "ENU".
    if (name.empty() || name == "C" || name == "POSIX")
        return "ENU";
    const auto underscore = name.find('_');
    const std::string language = AsciiLower(name.substr(0, underscore));
    const std::string territory =
        underscore == std::string_view::npos ? std::string() : AsciiUpper(name.substr(underscore + 1));

    // The walk returns at the first row matching both language and territory, and remembers the
    // language's first row on the way.
    const LocaleName* languageDefault = nullptr;
    for (const LocaleName& n : kNames) {
        if (n.language != language)
            continue;
        if (!languageDefault)
            languageDefault = &n;
        if (n.territory == territory)
            return std::string(n.abbreviation);
    }
    // A bare language takes its default, so "de" gives "DEU"; a territory that is given but not
    // listed falls through.
    if (languageDefault && territory.empty())
        return std::string(languageDefault->abbreviation);
    // Not in the table: the language's two letters and the territory's first.
    const std::string stem =
        languageDefault ? std::string(languageDefault->abbreviation.substr(0, 2))
                        : AsciiUpper(language.substr(0, 2));
    // For example, "de_BE" gives "DE" + "B" = "DEB", an unlisted language with a territory such as
    // "sw_KE" gives "SWK", and "sw" alone gives "SWA".
    return stem + (territory.empty() ? std::string("A") : territory.substr(0, 1));
}

} // namespace platform
