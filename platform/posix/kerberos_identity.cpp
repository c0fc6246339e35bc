/*
 * Reads the default realm and the default credential cache through krb5, creating and freeing a
 * fresh library context on each call so nothing is kept between calls. DefaultPrincipal and
 * HasValidCredentials share WithDefaultCache, which opens the cache, runs a callback on it and
 * closes it; DefaultRealm needs no cache.
 */
#include "kerberos_identity.h"

#include <krb5.h>

#include <ctime>

namespace platform::kerberos {

// Empty when the context cannot be created or no default realm is configured.
std::string DefaultRealm()
{
    krb5_context context = nullptr;
    if (krb5_init_context(&context) != 0)
        return {};
    std::string result;
    char* realm = nullptr;
    if (krb5_get_default_realm(context, &realm) == 0 && realm) {
        result = realm;
        krb5_free_default_realm(context, realm);
    }
    krb5_free_context(context);
    return result;
}

namespace {

// Runs use(context, cache) on the default credential cache (KRB5CCNAME or the
// system's default); false when there is no context or no cache to open.
template <class Use>
bool WithDefaultCache(Use use)
{
    krb5_context context = nullptr;
    if (krb5_init_context(&context) != 0)
        return false;
    bool result = false;
    krb5_ccache cache = nullptr;
    if (krb5_cc_default(context, &cache) == 0) {
        // The cache and context are released right after use returns, so use must not keep either.
        result = use(context, cache);
        krb5_cc_close(context, cache);
    }
    krb5_free_context(context);
    return result;
}

} // namespace

bool DefaultPrincipal(std::string& name, std::string& realm)
{
    return WithDefaultCache([&](krb5_context context, krb5_ccache cache) {
        bool found = false;
        krb5_principal principal = nullptr;
        if (krb5_cc_get_principal(context, cache, &principal) == 0) {
            char* unparsed = nullptr;
            if (krb5_unparse_name_flags(context, principal, KRB5_PRINCIPAL_UNPARSE_NO_REALM,
                                        &unparsed) == 0) {
                name = unparsed;
                realm.assign(principal->realm.data, principal->realm.length);
                found = !name.empty();
                krb5_free_unparsed_name(context, unparsed);
            }
            krb5_free_principal(context, principal);
        }
        return found;
    });
}

bool HasValidCredentials()
{
    return WithDefaultCache([](krb5_context context, krb5_ccache cache) {
        bool valid = false;
        krb5_cc_cursor cursor = nullptr;
        if (krb5_cc_start_seq_get(context, cache, &cursor) == 0) {
            // Seconds since the epoch, the unit of the tickets' end times.
            const krb5_timestamp now = static_cast<krb5_timestamp>(std::time(nullptr));
            krb5_creds creds;
            // Stops at the first unexpired ticket; each credential's contents are freed before the
            // next is read.
            while (!valid && krb5_cc_next_cred(context, cache, &cursor, &creds) == 0) {
                // Configuration entries of the cache carry no lifetime.
                valid = !krb5_is_config_principal(context, creds.server)
                        && creds.times.endtime > now;
                krb5_free_cred_contents(context, &creds);
            }
            krb5_cc_end_seq_get(context, cache, &cursor);
        }
        return valid;
    });
}

} // namespace platform::kerberos
