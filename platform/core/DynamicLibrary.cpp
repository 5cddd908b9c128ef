#include "DynamicLibrary.h"

#include "AppFolders.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace platform {

namespace {

void* Load(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

// The folders the loader searches for the running program's own libraries:
// its run path, LD_LIBRARY_PATH and the system folders, in the loader's order.
// A bare name given to dlopen is searched with the run path of the object that
// calls dlopen, not of the program; where dlopen is interposed (the
// sanitizers' run-time library wraps it), that object is the wrapper's, and
// the program's run path would be skipped. So the program's list is asked for
// and tried here.
std::vector<std::string> ProgramSearchFolders() {
    std::vector<std::string> folders;
    void* program = dlopen(nullptr, RTLD_NOW);
    if (program == nullptr) return folders;
    Dl_serinfo size{};
    if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
        std::unique_ptr<Dl_serinfo, decltype(&std::free)> info(static_cast<Dl_serinfo*>(std::malloc(size.dls_size)),
                                                              &std::free);
        if (info) {
            info->dls_size = size.dls_size;
            info->dls_cnt = size.dls_cnt;
            if (dlinfo(program, RTLD_DI_SERINFO, info.get()) == 0)
                for (unsigned i = 0; i < info->dls_cnt; ++i) folders.emplace_back(info->dls_serpath[i].dls_name);
        }
    }
    dlclose(program);
    return folders;
}

}  // namespace

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::string& name) {
    if (name.empty()) return nullptr;
    std::vector<std::string> candidates;
    if (name.find('/') == std::string::npos) {
        const std::string programFolder = AppFolders::Path(AppFolder::ProgramDirectory);
        if (!programFolder.empty()) candidates.push_back(programFolder + "/" + name);
        for (const std::string& folder : ProgramSearchFolders())
            if (!folder.empty()) candidates.push_back(folder + "/" + name);
    }
    // Last the name as given: a path, or a name the loader's cache knows.
    candidates.push_back(name);
    for (const std::string& candidate : candidates)
        if (void* handle = Load(candidate)) return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle, candidate));
    return nullptr;
}

DynamicLibrary::~DynamicLibrary() { dlclose(handle_); }

void* DynamicLibrary::Symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace platform
