#include "hosts/DirectoryLookup.h"

#include "zel_codes.h"

#define LDAP_DEPRECATED 1
#include <lber.h>
#include <ldap.h>

#include <sys/time.h>

namespace {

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
void SetLibraryOptions() {
    int version = LDAP_VERSION3;
    int timeLimit = kTimeLimitSeconds;
    timeval networkTimeout{kTimeLimitSeconds, 0};
    ldap_set_option(nullptr, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(nullptr, LDAP_OPT_TIMELIMIT, &timeLimit);
    ldap_set_option(nullptr, LDAP_OPT_NETWORK_TIMEOUT, &networkTimeout);
}

// The first value of the attribute in the entry named baseDn, when the
// result holds one. Everything the walk takes from the library is freed as
// it is left.
bool FindValue(LDAP* session, LDAPMessage* result, const std::string& baseDn, const std::string& attribute,
               std::string& value) {
    for (LDAPMessage* entry = ldap_first_entry(session, result); entry != nullptr;
         entry = ldap_next_entry(session, entry)) {
        char* dn = ldap_get_dn(session, entry);
        const bool named = dn != nullptr && baseDn == dn;
        ldap_memfree(dn);
        if (!named) continue;
        BerElement* position = nullptr;
        bool found = false;
        for (char* name = ldap_first_attribute(session, entry, &position); name != nullptr && !found;
             name = ldap_next_attribute(session, entry, position)) {
            if (attribute == name) {
                berval** values = ldap_get_values_len(session, entry, name);
                if (values != nullptr && values[0] != nullptr) {
                    value.assign(values[0]->bv_val, values[0]->bv_len);
                    found = true;
                }
                ldap_value_free_len(values);
            }
            ldap_memfree(name);
        }
        ber_free(position, 0);
        if (found) return true;
    }
    return false;
}

}  // namespace

DirectoryAnswer LookUpDirectory(const std::string& server, const std::string& baseDn, const std::string& attribute,
                                const std::string& credentials) {
    DirectoryAnswer answer;
    const Credentials who = SplitCredentials(credentials);
    SetLibraryOptions();
    LDAP* session = ldap_init(server.c_str(), LDAP_PORT);
    if (session == nullptr) {
        answer.text = "LDAP session Initialise Failed";
        return answer;
    }
    const int bound = who.Anonymous() ? ldap_simple_bind_s(session, nullptr, nullptr)
                                      : ldap_simple_bind_s(session, who.user.c_str(), who.password.c_str());
    if (bound != LDAP_SUCCESS) {
        answer.text = std::string("Binding to Server Failed(ldap_simple_bind_s): ") + ldap_err2string(bound);
    } else {
        char* attributes[] = {const_cast<char*>(attribute.c_str()), nullptr};
        timeval timeout{kTimeLimitSeconds, 0};
        LDAPMessage* result = nullptr;
        const int searched = ldap_search_ext_s(session, baseDn.c_str(), LDAP_SCOPE_BASE, "(objectclass=*)", attributes,
                                               0, nullptr, nullptr, &timeout, 0, &result);
        if (searched != LDAP_SUCCESS) {
            answer.text = std::string("Search Failed (ldap_search_ext_s): ") + ldap_err2string(searched);
        } else if (FindValue(session, result, baseDn, attribute, answer.value)) {
            answer.found = true;
            answer.text = ZELanswer::Ok;
        } else {
            answer.text = "LDAP Error - Value not found";
        }
        ldap_msgfree(result);
    }
    ldap_unbind_ext_s(session, nullptr, nullptr);
    return answer;
}
