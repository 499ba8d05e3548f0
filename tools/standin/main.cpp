// Writes the stand-in installation of the earlier game that the import tests
// read: korvel_standin OUT [--omit GAMEPATH]... [--truncate GAMEPATH]...
// --omit leaves a game path out, --truncate writes it cut to its first third.

#include <cstdio>
#include <string_view>

#include "standin.h"

namespace {

constexpr const char* kUsage =
    "usage: korvel_standin OUT [--omit GAMEPATH]... [--truncate GAMEPATH]...\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    kr::standin::StandinOptions options;
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "--omit" || arg == "--truncate") && i + 1 < argc) {
            (arg == "--omit" ? options.omit : options.truncate).emplace_back(argv[++i]);
        } else if (out == nullptr && !arg.starts_with("--")) {
            out = argv[i];
        } else {
            out = nullptr;
            break;
        }
    }
    if (out == nullptr) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (const kr::Status written = kr::standin::write_standin(out, options); !written.ok()) {
        std::fprintf(stderr, "korvel_standin: %s\n", written.error().c_str());
        return 1;
    }
    return 0;
}
