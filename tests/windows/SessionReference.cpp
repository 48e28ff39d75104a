// Writes the native module's output for every session case into a folder,
// for the Windows module's test under Wine to compare against.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "SessionCases.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    try {
        for (const session::SessionCase& c : session::Cases()) {
            const std::vector<unsigned char> bytes = session::RunCase(c, DRAVOLIMEX_MODULE_PATH);
            const std::string path = std::string(argv[1]) + "/" + c.name + ".bin";
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out.flush()) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
