#include "hosts/DirectoryLookup.h"

#include "DynamicLibrary.h"
#include "zel_codes.h"

#define LDAP_DEPRECATED 1
#include <lber.h>
#include <ldap.h>

#include <sys/time.h>

#include <memory>
#include <mutex>
#include <type_traits>

namespace {

// The OpenLDAP client, loaded at the first look-up: it brings its TLS,
// Kerberos and SASL libraries along, which a program that never looks a
// directory up should not hold in memory.
constexpr const char* kClientLibrary = "libldap-2.5.so.0";

struct LdapClient {
    decltype(&ldap_set_option) set_option;
    decltype(&ldap_init) init;
    decltype(&ldap_simple_bind_s) simple_bind_s;
    decltype(&ldap_err2string) err2string;
    decltype(&ldap_search_ext_s) search_ext_s;
    decltype(&ldap_first_entry) first_entry;
    decltype(&ldap_next_entry) next_entry;
    decltype(&ldap_get_dn) get_dn;
    decltype(&ldap_memfree) memfree;
    decltype(&ldap_first_attribute) first_attribute;
    decltype(&ldap_next_attribute) next_attribute;
    decltype(&ldap_get_values_len) get_values_len;
    decltype(&ldap_value_free_len) value_free_len;
    decltype(&::ber_free) free_ber;
    decltype(&ldap_msgfree) msgfree;
    decltype(&ldap_unbind_ext_s) unbind_ext_s;
};

// Null when the library or one of its functions cannot be had. Loaded once
// and never unloaded, not even at exit: the library keeps global state
// (options, TLS contexts) that other threads may still use while the
// program ends, and that would dangle once it is gone.
const LdapClient* Client() {
    static std::once_flag loaded;
    static platform::DynamicLibrary* library = nullptr;
    static LdapClient client;
    static bool complete = false;
    std::call_once(loaded, [] {
        library = platform::DynamicLibrary::Open(kClientLibrary).release();
        if (library == nullptr) return;
        auto take = [](auto& function, const char* name) {
            function = library->Lookup<std::remove_reference_t<decltype(function)>>(name);
            return function != nullptr;
        };
        complete = take(client.set_option, "ldap_set_option") && take(client.init, "ldap_init") &&
                   take(client.simple_bind_s, "ldap_simple_bind_s") && take(client.err2string, "ldap_err2string") &&
                   take(client.search_ext_s, "ldap_search_ext_s") && take(client.first_entry, "ldap_first_entry") &&
                   take(client.next_entry, "ldap_next_entry") && take(client.get_dn, "ldap_get_dn") &&
                   take(client.memfree, "ldap_memfree") && take(client.first_attribute, "ldap_first_attribute") &&
                   take(client.next_attribute, "ldap_next_attribute") &&
                   take(client.get_values_len, "ldap_get_values_len") &&
                   take(client.value_free_len, "ldap_value_free_len") && take(client.free_ber, "ber_free") &&
                   take(client.msgfree, "ldap_msgfree") && take(client.unbind_ext_s, "ldap_unbind_ext_s");
    });
    return complete ? &client : nullptr;
}

constexpr int kTimeLimitSeconds = 10;
constexpr const char* kAnonymous = "0";

struct Credentials {
    std::string user = kAnonymous;
    std::string password = kAnonymous;
    bool Anonymous() const { return user == kAnonymous || password == kAnonymous; }
};

Credentials SplitCredentials(const std::string& text) {
    Credentials credentials;
    const size_t colon = text.find(':');
    if (colon != std::string::npos && text.size() > 3) {
        credentials.user = text.substr(0, colon);
        credentials.password = text.substr(colon + 1);
    }
    return credentials;
}

// Protocol version 3 and a time limit for every session this process opens;
// the same limit holds for reaching the server, so an unreachable one cannot
// hold the communications program for long.
void SetLibraryOptions(const LdapClient& ldap) {
    int version = LDAP_VERSION3;
    int timeLimit = kTimeLimitSeconds;
    timeval networkTimeout{kTimeLimitSeconds, 0};
    ldap.set_option(nullptr, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap.set_option(nullptr, LDAP_OPT_TIMELIMIT, &timeLimit);
    ldap.set_option(nullptr, LDAP_OPT_NETWORK_TIMEOUT, &networkTimeout);
}

// The first value of the attribute in the entry named baseDn, when the
// result holds one. Everything the walk takes from the library is freed as
// it is left.
bool FindValue(const LdapClient& ldap, LDAP* session, LDAPMessage* result, const std::string& baseDn, const std::string& attribute,
               std::string& value) {
    for (LDAPMessage* entry = ldap.first_entry(session, result); entry != nullptr;
         entry = ldap.next_entry(session, entry)) {
        char* dn = ldap.get_dn(session, entry);
        const bool named = dn != nullptr && baseDn == dn;
        ldap.memfree(dn);
        if (!named) continue;
        BerElement* position = nullptr;
        bool found = false;
        for (char* name = ldap.first_attribute(session, entry, &position); name != nullptr && !found;
             name = ldap.next_attribute(session, entry, position)) {
            if (attribute == name) {
                berval** values = ldap.get_values_len(session, entry, name);
                if (values != nullptr && values[0] != nullptr) {
                    value.assign(values[0]->bv_val, values[0]->bv_len);
                    found = true;
                }
                ldap.value_free_len(values);
            }
            ldap.memfree(name);
        }
        ldap.free_ber(position, 0);
        if (found) return true;
    }
    return false;
}

}  // namespace

DirectoryAnswer LookUpDirectory(const std::string& server, const std::string& baseDn, const std::string& attribute,
                                const std::string& credentials) {
    DirectoryAnswer answer;
    const LdapClient* client = Client();
    if (client == nullptr) {
        answer.text = std::string("LDAP client library ") + kClientLibrary + " could not be loaded";
        return answer;
    }
    const LdapClient& ldap = *client;
    const Credentials who = SplitCredentials(credentials);
    SetLibraryOptions(ldap);
    LDAP* session = ldap.init(server.c_str(), LDAP_PORT);
    if (session == nullptr) {
        answer.text = "LDAP session Initialise Failed";
        return answer;
    }
    const int bound = who.Anonymous() ? ldap.simple_bind_s(session, nullptr, nullptr)
                                      : ldap.simple_bind_s(session, who.user.c_str(), who.password.c_str());
    if (bound != LDAP_SUCCESS) {
        answer.text = std::string("Binding to Server Failed(ldap_simple_bind_s): ") + ldap.err2string(bound);
    } else {
        char* attributes[] = {const_cast<char*>(attribute.c_str()), nullptr};
        timeval timeout{kTimeLimitSeconds, 0};
        LDAPMessage* result = nullptr;
        const int searched = ldap.search_ext_s(session, baseDn.c_str(), LDAP_SCOPE_BASE, "(objectclass=*)", attributes,
                                               0, nullptr, nullptr, &timeout, 0, &result);
        if (searched != LDAP_SUCCESS) {
            answer.text = std::string("Search Failed (ldap_search_ext_s): ") + ldap.err2string(searched);
        } else if (FindValue(ldap, session, result, baseDn, attribute, answer.value)) {
            answer.found = true;
            answer.text = ZELanswer::Ok;
        } else {
            answer.text = "LDAP Error - Value not found";
        }
        ldap.msgfree(result);
    }
    ldap.unbind_ext_s(session, nullptr, nullptr);
    return answer;
}
