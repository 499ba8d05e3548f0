#include "render/shader_module.h"

#include <string>

#include "render/render_settings.h"

namespace kr::render {

extern const char* const kRendererShaderGlsl;

std::string_view renderer_shader_source() {
    return kRendererShaderGlsl;
}

gpu::ShaderModule create_renderer_shader(const gpu::Device& device, ShaderBindings bindings,
                                         std::string_view defines) {
    std::vector<gpu::ShaderBinding> list;
    switch (bindings) {
        case ShaderBindings::scene:
            // The shadow atlas is read in plain bilinear taps: with the
            // anisotropic sampler a rasteriser may average a whole footprint
            // of the tile instead (and llvmpipe then spends seconds a frame
            // on the terrain under the shadows).
            list = {{"Globals", 0, 0, {}},          {"alpha_lo", 0, 1, 4u},
                    {"alpha_hi", 0, 2, 4u},         {"materials", 0, 3, 4u},
                    {"lightmap", 0, 5, 4u},         {"detail_tex", 0, 6, 4u},
                    {"Casters", 0, 7, {}},          {"shadow_atlas", 0, 8, 10u},
                    {"terrain_normals", 0, 9, 10u}, {"macro_tex", 0, 11, 4u}};
            break;
        case ShaderBindings::shapes:
            list = {{"Globals", 0, 0, {}},  {"shape_tex", 1, 0, 1u},
                    {"Timeline", 1, 2, {}}, {"shape_normals", 1, 3, 4u},
                    {"Poses", 2, 0, {}},    {"scene_behind", 3, 0, 1u}};
            break;
        case ShaderBindings::blit:
            list = {{"blit_tex", 0, 0, 1u}};
            break;
        case ShaderBindings::sprites:
            list = {{"Globals", 0, 0, {}}, {"sprite_tex", 1, 0, 1u}, {"sprite_depth", 2, 0, {}}};
            break;
        case ShaderBindings::shadow_atlas:
            list = {{"Globals", 0, 0, {}},  {"Casters", 0, 7, {}},       {"shape_tex", 1, 0, 1u},
                    {"Timeline", 1, 2, {}}, {"shape_normals", 1, 3, 4u}, {"Poses", 2, 0, {}}};
            break;
        case ShaderBindings::sky:
            list = {{"Globals", 0, 0, {}},
                    {"sky_faces", 1, 0, 1u},
                    {"sky_sprite_tex", 1, 2, 1u},
                    {"SkySprites", 1, 3, {}}};
            break;
    }
    std::string source = "#define KR_MAX_POINT_LIGHTS " + std::to_string(kMaxPointLights) + "\n";
    source += defines;
    // The driver's log counts lines from the module's own first line.
    source += "#line 1\n";
    source += renderer_shader_source();
    return device.create_shader_module({kShaderLabel, std::move(source), list});
}

}  // namespace kr::render
