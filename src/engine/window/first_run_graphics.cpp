#include "engine/window/first_run_graphics.h"

#include <string>

#include "engine/console/console_log.h"
#include "engine/host/host.h"
#include "engine/host/host_user_files.h"
#include "shell/setting_keys.h"

namespace kr::engine {

void write_render_settings(shell::Vars& vars, const render::RenderSettings& settings) {
    const render::GraphicsExtras& g = settings.graphics;
    shell::set_glass_jar(vars, g.glass_jar);
    shell::set_hdr(vars, g.hdr);
    shell::set_bloom(vars, g.bloom);
    shell::set_normal_maps(vars, g.normal_maps);
    shell::set_normal_strength(vars, g.normal_strength);
    shell::set_ssao(vars, g.ssao);
    shell::set_ao_strength(vars, g.ao_strength);
    shell::set_shadows(vars, g.shadows);
    shell::set_setting_f32(vars, "shapes.shadow_detail", settings.shadow_detail);
    // Read back as v x 15 + 1: 0 is 1, 1 is 16.
    const float anisotropy = settings.anisotropy <= 1 ? 0.0f
                             : settings.anisotropy >= 16
                                 ? 1.0f
                                 : static_cast<float>(settings.anisotropy - 1) / 15.0f;
    shell::set_setting_f32(vars, "video.anisotropy", anisotropy);
}

void choose_first_run_graphics(ConsolePart& console, UserDataPart& user,
                               const render::gpu::AdapterInfo& adapter) {
    if (!console.boot.settings_file_absent) {
        return;
    }
    console.boot.settings_file_absent = false;
    if (!render::is_software_renderer(adapter)) {
        return;
    }
    write_render_settings(user.vars, render::cheap_render_settings());
    console_log(console.log, 0,
                "First start on " + adapter.name +
                    ", a software rasteriser: the graphics start with the cheap settings");
    save_settings(user, console.log);
}

}  // namespace kr::engine
