// Loads the plug-in module at run time, as a host does, and finds its entry
// point. The only platform-specific code of the test host.
#pragma once

#include <string>

#include "HostRecords.h"

namespace testhost {

class PluginModule {
public:
    // Throws std::runtime_error naming the file when it cannot be loaded or
    // exports no entry point. A bare file name means the file in the current
    // folder: the system's library path is never searched.
    explicit PluginModule(std::string const& path);
    ~PluginModule();
    PluginModule(PluginModule const&) = delete;
    PluginModule& operator=(PluginModule const&) = delete;

    PluginEntry entry() const { return entry_; }

    // The module's file name on this platform.
    static std::string FileName();
    // The module in the folder of the running program's own file, however
    // the program was started.
    static std::string BesideProgram();

private:
    void* module_ = nullptr;
    PluginEntry entry_ = nullptr;
};

}  // namespace testhost
