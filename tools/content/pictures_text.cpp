// Writes the credits (ui/credits.txt). The default key bindings
// (data/binds.ron) come from make_builtin_data, through the bindings writer.
//
//   pictures_text <builtin folder>

#include <cstdio>
#include <filesystem>
#include <string>

#include "content_files.h"

namespace {

// The credits screen draws the first line in gold and the rest below it,
// centred; " TAB " becomes a tab and {product} the program's name.
std::string credits_file() {
    const char* const lines[] = {
        "{product}",
        "",
        "A game of small tanks on strange ground.",
        "",
        "Programming TAB The {product} team",
        "Maps and terrain TAB The {product} team",
        "Models and textures TAB Made by our own generators",
        "Music and voices TAB Made by our own generators",
        "",
        "Built with",
        "SDL2, Dear ImGui, libepoxy and libX11,",
        "libogg, libvorbis and libsndfile,",
        "libpng, libjpeg-turbo and zlib,",
        "stb_image, stb_image_write, GoogleTest",
        "and the Unicode Character Database",
        "",
        "Thank you for playing, and for every bug report.",
        "Keep your treads clean and your turret warm.",
    };
    std::string text;
    for (const char* line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pictures_text <builtin folder>\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    try {
        kr::content::write_file(out / "ui/credits.txt", credits_file());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pictures_text: %s\n", e.what());
        return 1;
    }
    return 0;
}
