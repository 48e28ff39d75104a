#include "PluginModule.h"

#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace testhost {

namespace {

#if defined(_WIN32)
void* Open(std::string const& path, std::string& error) {
    HMODULE module = LoadLibraryA(path.c_str());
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
void* Open(std::string const& path, std::string& error) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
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
        Close(module_);
        throw std::runtime_error("the plug-in " + path + " exports no PluginMain");
    }
}

PluginModule::~PluginModule() {
    Close(module_);
}

std::string PluginModule::FileName() {
#if defined(_WIN32)
    return "Dravolimex.8bf";
#else
    return "Dravolimex.so";
#endif
}

}  // namespace testhost
