#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "assets/layout.h"
#include "render/scene/scene_sky.h"

// The two texts a mission hands the scene build: a sky material list (the
// first byte 0) and a Sky object's "sky_sprites" (any other first byte). A
// list gives five faces or none, each inside the list's folder; the sprites
// are at most two, each with a unit direction.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    namespace rs = kr::render::scene;
    if (data[0] == 0) {
        const std::filesystem::path list = "/sky/list.dml";
        const auto faces = rs::read_sky_face_list(list, kr::assets::latin1_to_string(text));
        if (faces.size() != 0 && faces.size() != 5) {
            std::abort();
        }
        for (const auto& face : faces) {
            if (face.lexically_normal().string().rfind("/sky/", 0) != 0) {
                std::abort();
            }
        }
        return 0;
    }
    const auto sprites = rs::parse_sky_sprites(text);
    if (sprites.size() > 2) {
        std::abort();
    }
    for (const auto& sprite : sprites) {
        const auto& d = sprite.direction;
        const float len = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (std::isfinite(len) && std::fabs(len - 1.0f) > 1e-3f) {
            std::abort();
        }
    }
    return 0;
}
