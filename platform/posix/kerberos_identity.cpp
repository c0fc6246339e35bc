#include "kerberos_identity.h"

#include <krb5.h>

namespace platform::kerberos {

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

bool DefaultPrincipal(std::string& name, std::string& realm)
{
    krb5_context context = nullptr;
    if (krb5_init_context(&context) != 0)
        return false;
    bool found = false;
    krb5_ccache cache = nullptr;
    if (krb5_cc_default(context, &cache) == 0) {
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
        krb5_cc_close(context, cache);
    }
    krb5_free_context(context);
    return found;
}

} // namespace platform::kerberos
