#include "render/post/graphics_extras.h"

#include <string>
#include <string_view>

#include "platform/ascii.h"

namespace kr::render {

GraphicsExtras cheap_graphics_extras() {
    GraphicsExtras extras;
    extras.bloom = 0.0f;
    extras.ssao = 0;
    extras.shadows = 0;
    extras.glass_jar = false;
    extras.hdr = false;
    return extras;
}

GraphicsExtras all_graphics_extras() {
    GraphicsExtras extras;
    extras.ssao = 2;
    extras.shadows = 2;
    return extras;
}

bool is_software_renderer(const gpu::AdapterInfo& adapter) {
    const std::string name = to_ascii_lower(adapter.name);
    constexpr std::string_view kSoftware[] = {"llvmpipe",
                                              "softpipe",
                                              "swrast",
                                              "swiftshader",
                                              "software rasterizer",
                                              "microsoft basic render",
                                              "gdi generic"};
    for (std::string_view word : kSoftware) {
        if (name.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace kr::render
