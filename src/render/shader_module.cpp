#include "render/shader_module.h"

namespace kr::render {

extern const char* const kRendererShaderGlsl;

std::string_view renderer_shader_source() {
    return kRendererShaderGlsl;
}

gpu::ShaderModule create_renderer_shader(const gpu::Device& device, ShaderBindings bindings) {
    std::vector<gpu::ShaderBinding> list;
    switch (bindings) {
        case ShaderBindings::scene:
            list = {{"Globals", 0, 0, {}}};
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
    }
    return device.create_shader_module({kShaderLabel, std::string(renderer_shader_source()), list});
}

}  // namespace kr::render
