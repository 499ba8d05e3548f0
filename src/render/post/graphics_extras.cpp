/*
 * Builds two presets by overriding some of the struct's defaults, so a field not set here keeps
 * its first-run value, and classes an adapter by its name alone.
 */
#include "render/post/graphics_extras.h"

#include "render/gpu_choice.h"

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
    return adapter_type_from_renderer(adapter.name) == AdapterType::Cpu;
}

}  // namespace kr::render
