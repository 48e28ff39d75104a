// dravolimex-host: filters an image file through the plug-in module, driving
// it as an image editor would, and prints the settings the run recorded.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "EndingSignals.h"
#include "ImageFiles.h"
#include "PluginModule.h"
#include "SettingsKeys.h"
#include "TestHost.h"

namespace {

const char kUsage[] =
    "usage: dravolimex-host [--module FILE] [--] INPUT OUTPUT [KEY=VALUE ...]\n"
    "  INPUT, OUTPUT  binary PGM or PPM (8- or 16-bit) or PFM, one plane or three;\n"
    "                 the first two arguments that are not options, whatever they hold\n"
    "  KEY=VALUE      LmMo, Half (true/false), KERN (integer),\n"
    "                 ScV1..ScV5, LPFF, Ints (numbers)\n"
    "  --module FILE  the plug-in module (default: next to this program)\n"
    "  --             ends the options: a file named like one can follow\n";

struct Arguments {
    std::string module = testhost::PluginModule::BesideProgram();
    std::vector<std::string> files;
    testhost::Descriptor settings;
};

// `text` fit for one line of a terminal: the control characters a file name
// may hold (a line break, an escape sequence, or one of the controls U+0080
// to U+009F in UTF-8, which some terminals obey too) written byte by byte as
// \xNN; every other byte as it is.
std::string Printable(std::string const& text) {
    std::string shown;
    const auto escape = [&shown](unsigned char byte) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        shown += escaped;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            escape(byte);
            escape(next);
            ++i;
        } else if (byte < 0x20 || byte == 0x7F) {
            escape(byte);
        } else {
            shown += text[i];
        }
    }
    return shown;
}

void Error(std::string const& message) { std::fprintf(stderr, "error: %s\n", Printable(message).c_str()); }

// Prints `problem`, if any, and the usage; returns the exit code.
int Usage(std::string const& problem = "") {
    if (!problem.empty()) Error(problem);
    std::fputs(kUsage, stderr);
    return 2;
}

// Options come before `--`; of the other arguments, the first two are the
// files, whatever they hold, and the rest are settings. Returns 0 or the
// exit code of a usage error.
int Parse(int argc, char** argv, Arguments& into) {
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--module") {
            // Taken alone, the option would become the output file's name.
            if (i + 1 == argc) return Usage();
            into.module = argv[++i];
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return Usage("unknown option '" + arg + "'");
        } else if (into.files.size() < 2) {
            into.files.push_back(arg);
        } else {
            into.settings.push_back(testhost::ParseSetting(arg));
        }
    }
    return into.files.size() == 2 ? 0 : Usage();
}

// Whether the image goes to the file that standard output writes (OUTPUT
// /dev/stdout, or the file the shell sent standard output to): the report
// then goes to standard error, so that the file holds images alone. A
// device such as /dev/null takes both alike.
bool ImageIntoStandardOutput(std::string const& output) {
#if defined(_WIN32)
    (void)output;
    return false;
#else
    struct stat file{}, standard{};
    return stat(output.c_str(), &file) == 0 && fstat(STDOUT_FILENO, &standard) == 0 && !S_ISCHR(file.st_mode) &&
           file.st_dev == standard.st_dev && file.st_ino == standard.st_ino;
#endif
}

// Returns 0 once all of `text` has reached the system, or the reason it did
// not: a buffered stream reports a failed write only when it is flushed.
int WriteText(std::FILE* stream, std::string const& text) {
    errno = 0;
    const bool whole = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    if (std::fflush(stream) == 0 && whole && !std::ferror(stream)) return 0;
    return errno != 0 ? errno : EIO;
}

int Run(int argc, char** argv) {
    Arguments args;
    if (const int usage = Parse(argc, argv, args)) return usage;
    testhost::Descriptor recorded;

    testhost::ImageFile file = testhost::ReadImageFile(args.files[0]);
    const std::int32_t width = file.image.width, height = file.image.height;
    try {
        testhost::PluginModule plugin(args.module);
        testhost::TestHost host(plugin.entry());
        // What a file run needs: no memory for a second copy of the image,
        // nor fresh memory for each round.
        host.freshBuffers = false;
        host.copyInput = false;
        host.setUse32BitCoordinates(width > 32767 || height > 32767);
        host.setImage(std::move(file.image));
        if (!args.settings.empty()) host.setDescriptor(args.settings);

        const std::int16_t result = host.runSession();
        for (std::string const& v : host.violations()) std::fprintf(stderr, "error: the plug-in %s\n", v.c_str());
        if (result == memFullErr) {
            std::fprintf(stderr, "error: %s\n", testhost::NotEnoughMemory(width, height).c_str());
            return 1;
        }
        if (result != 0) {
            std::fprintf(stderr, "error: the plug-in ended the run with result code %d\n", result);
            return 1;
        }
        if (!host.violations().empty()) return 1;

        file.image = host.takeImage();
        recorded = host.written();
    } catch (std::bad_alloc const&) {
        throw std::runtime_error(testhost::NotEnoughMemory(width, height));
    }
    std::FILE* report = ImageIntoStandardOutput(args.files[1]) ? stderr : stdout;
    testhost::WriteImageFile(args.files[1], file);

    std::string text = "filtered " + Printable(args.files[0]) + " (" + std::to_string(file.image.width) + "x" +
                       std::to_string(file.image.height) + ", " + std::to_string(file.image.planes) + " plane" +
                       (file.image.planes == 1 ? "" : "s") + ", " + std::to_string(file.image.depth) +
                       "-bit) into " + Printable(args.files[1]) + "\nsettings recorded by the finish:";
    for (testhost::DescriptorItem const& item : recorded) text += " " + testhost::FormatSetting(item);
    text += "\n";
    // A report lost on its way (a full disk, a closed pipe) is a failure of
    // the run, though the image itself is in place.
    if (const int error = WriteText(report, text)) {
        Error(std::string("cannot write the report: ") + std::strerror(error) + "; the image was written to " +
              args.files[1]);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    testhost::UndoUnfinishedWritesOnEndingSignals();
    try {
        return Run(argc, argv);
    } catch (std::bad_alloc const&) {
        std::fputs("error: not enough memory\n", stderr);
        return 2;
    } catch (std::exception const& e) {
        Error(e.what());
        return 2;
    }
}
