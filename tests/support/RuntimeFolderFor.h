// Points the user's runtime folder ($XDG_RUNTIME_DIR, where the shared
// block lives) elsewhere while the object lives.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class RuntimeFolderFor {
public:
    explicit RuntimeFolderFor(const std::string& folder) {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~RuntimeFolderFor() {
        if (saved_) {
            ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
    }
    RuntimeFolderFor(const RuntimeFolderFor&) = delete;
    RuntimeFolderFor& operator=(const RuntimeFolderFor&) = delete;

private:
    std::optional<std::string> saved_;
};
