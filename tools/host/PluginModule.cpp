/*
 * Loads the plug-in library from a path the system will not look up in its own library folders,
 * then finds the exported PluginMain. The handle stays open for the object's lifetime. Each
 * platform supplies its own NoSearch, ProgramFile, Open, Symbol and Close, and the class uses only
 * those.
 */
#include "PluginModule.h"

#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <vector>
#endif

namespace testhost {

namespace {

#if defined(_WIN32)
// A full path: LoadLibrary searches the system's folders for any other.
std::string NoSearch(std::string const& path) {
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    // When the call fails, or the full path would not fit MAX_PATH, the path is passed on
    // unchanged.
    return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
}

std::string ProgramFile() {
    char name[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, name, MAX_PATH);
    // A failed or truncated name gives an empty string, so BesideProgram then returns the bare
    // file name.
    return length > 0 && length < MAX_PATH ? std::string(name, length) : std::string();
}

void* Open(std::string const& path, std::string& error) {
    HMODULE module = LoadLibraryA(NoSearch(path).c_str());
    if (module == nullptr) error = "error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(module);
}

void* Symbol(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void Close(void* module) {
    FreeLibrary(static_cast<HMODULE>(module));
}
#else
// A name with a slash: dlopen searches the library path for any other.
std::string NoSearch(std::string const& path) {
    // "Dravolimex.so" becomes "./Dravolimex.so"; "lib/x.so" and absolute paths are left as they
    // are.
    return path.find('/') == std::string::npos ? "./" + path : path;
}

std::string ProgramFile() {
    std::vector<char> name(PATH_MAX);
    // readlink adds no terminator, and a result that fills the whole buffer may be cut short, so
    // it is refused.
    const ssize_t length = readlink("/proc/self/exe", name.data(), name.size());
    return length > 0 && static_cast<std::size_t>(length) < name.size() ? std::string(name.data(), length)
                                                                         : std::string();
}

void* Open(std::string const& path, std::string& error) {
    // RTLD_NOW binds every symbol at load, so an unresolved one fails here; RTLD_LOCAL keeps the
    // module's symbols from later loads.
    void* module = dlopen(NoSearch(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) error = dlerror();
    return module;
}

void* Symbol(void* module, const char* name) {
    return dlsym(module, name);
}

void Close(void* module) {
    dlclose(module);
}
#endif

}  // namespace

PluginModule::PluginModule(std::string const& path) {
    std::string error;
    module_ = Open(path, error);
    if (module_ == nullptr) throw std::runtime_error("cannot load the plug-in " + path + ": " + error);
    entry_ = reinterpret_cast<PluginEntry>(Symbol(module_, "PluginMain"));
    if (entry_ == nullptr) {
        // A constructor that throws runs no destructor, so the handle is closed here.
        Close(module_);
        throw std::runtime_error("the plug-in " + path + " exports no PluginMain");
    }
}

PluginModule::~PluginModule() {
    // module_ is never null here, since the constructor throws before any object exists without
    // one.
    Close(module_);
}

std::string PluginModule::BesideProgram() {
    const std::string program = ProgramFile();
    const std::size_t slash = program.find_last_of("/\\");
    // Either separator counts, so "/opt/bin/host" gives "/opt/bin/Dravolimex.so".
    return (slash == std::string::npos ? std::string() : program.substr(0, slash + 1)) + FileName();
}

std::string PluginModule::FileName() {
#if defined(_WIN32)
    return "Dravolimex.8bf";
#else
    return "Dravolimex.so";
#endif
}

}  // namespace testhost
