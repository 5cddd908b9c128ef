// The directory look-up of the communications program: one attribute of one
// entry read from an LDAP server (protocol version 3, port 389 unless the
// server text names another as "host:port").
#pragma once

#include <string>

struct DirectoryAnswer {
    bool found = false;
    std::string text;   // "OK" when found, else the error text
    std::string value;  // the attribute's first value when found
};

// Reads the first value of attribute in the entry whose name is baseDn.
// credentials: "user:password" binds with both; anything shorter than four
// characters, without ":", or with a user or password of "0" binds
// anonymously.
DirectoryAnswer LookUpDirectory(const std::string& server, const std::string& baseDn, const std::string& attribute,
                                const std::string& credentials);
