// Arbitrary bytes as a picture file on disk, read as the import reads the
// earlier game's pictures (its extension, which decides only where the first
// bytes do not, taken from the input's length). A refusal names the path; a
// picture that reads is written as a PNG and reads back as the same pixels.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <variant>

#include "assets/image_file.h"
#include "assets/layout.h"
#include "assets/picture_convert.h"
#include "fuzz_require.h"
#include "scratch_tree.h"

namespace {

namespace fs = std::filesystem;
using kr::fuzz::require;

constexpr std::array<std::string_view, 6> kExtensions = {".png", ".jpg", ".bmp",
                                                         ".gif", ".tga", ""};

const fs::path& scratch() {
    static const fs::path dir = [] {
        fs::path path = kr::fuzz::scratch_path("image_file");
        fs::remove_all(path);
        fs::create_directories(path);
        return path;
    }();
    return dir;
}

bool same_pixels(const kr::assets::Rgb8OrRgba8& a, const kr::assets::Rgb8OrRgba8& b) {
    return std::visit(
        [&](const auto& x) {
            using Image = std::decay_t<decltype(x)>;
            const auto* y = std::get_if<Image>(&b);
            return y && x.width == y->width && x.height == y->height && x.pixels == y->pixels;
        },
        a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path path =
        scratch() / ("picture" + std::string(kExtensions[size % kExtensions.size()]));
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const auto picture = kr::assets::decode_image(path);
    if (!picture) {
        require(picture.error().starts_with(kr::assets::path_to_text(path) + ": "));
        return 0;
    }
    const kr::assets::Rgb8OrRgba8 image = kr::assets::to_rgb8_or_rgba8(*picture);
    const fs::path written = scratch() / "written.png";
    require(kr::assets::save_png(image, written).ok());
    const auto back = kr::assets::decode_image(written);
    require(back.ok() && same_pixels(kr::assets::to_rgb8_or_rgba8(*back), image));
    return 0;
}
