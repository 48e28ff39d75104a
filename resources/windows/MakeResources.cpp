// Writes the module's binary resources into the folder given, for the
// resource compiler to include.
#include "ResourceData.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool WriteFile(const std::string& path, const resources::Bytes& bytes)
{
    // The trunc flag replaces any existing file of the same name.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Checking the stream after close catches a failed open, a failed write or a failed final
    // flush alike.
    if (!out) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit code 2 means wrong usage, while 1 means a file could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // The && chain stops at the first failed file, so later files are not written.
    const bool ok = WriteFile(dir + "/pipl.bin", resources::PropertyList()) &&
                    WriteFile(dir + "/aete.bin", resources::Terminology()) &&
                    WriteFile(dir + "/version.bin", resources::VersionInfo());
    return ok ? 0 : 1;
}
