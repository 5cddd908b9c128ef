#include "DynamicLibrary.h"

#include "AppFolders.h"

#include <dlfcn.h>

namespace platform {

namespace {

void* Load(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

}  // namespace

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::string& name) {
    if (name.empty()) return nullptr;
    void* handle = nullptr;
    std::string found = name;
    if (name.find('/') == std::string::npos) {
        const std::string programFolder = AppFolders::Path(AppFolder::ProgramDirectory);
        if (!programFolder.empty()) {
            found = programFolder + "/" + name;
            handle = Load(found);
        }
        if (handle == nullptr) found = name;
    }
    if (handle == nullptr) handle = Load(found);
    if (handle == nullptr) return nullptr;
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle, found));
}

DynamicLibrary::~DynamicLibrary() { dlclose(handle_); }

void* DynamicLibrary::Symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace platform
