// A shared library loaded by name at run time, in place of LoadLibrary and
// GetProcAddress. The library stays loaded as long as the object lives.
#pragma once

#include <memory>
#include <string>

namespace platform {

class DynamicLibrary {
public:
    // The library of that name or path, or null when the loader cannot find
    // or load it. A bare name (no '/') is looked for in the folder of the
    // running executable first, then in the folders the loader searches for
    // the executable's own libraries (its run path first), then as the
    // system loader finds it.
    static std::unique_ptr<DynamicLibrary> Open(const std::string& name);

    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // The address of an exported function or variable, or null.
    void* Symbol(const char* name) const;
    // A function symbol as a pointer of the caller's type, or null.
    template <typename Function>
    Function Lookup(const char* name) const {
        return reinterpret_cast<Function>(Symbol(name));
    }
    const std::string& Name() const { return name_; }

private:
    DynamicLibrary(void* handle, std::string name) : handle_(handle), name_(std::move(name)) {}

    void* handle_;
    std::string name_;
};

}  // namespace platform
