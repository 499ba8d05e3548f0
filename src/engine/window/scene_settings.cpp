/*
 * Turns the user's text variables into a full set of render settings and ranks a change of them by
 * what it costs. Reading starts from a copy of the first-run settings and lets each key that has
 * text replace its own field, so an empty store gives back the first-run set. The result goes to
 * compare_render_settings, whose answer decides whether push_graphics_settings does nothing, edits
 * the renderer or makes a new one.
 */
#include "engine/window/scene_settings.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "engine/window/engine.h"
#include "platform/decimal_text.h"
#include "render/scene/light_map.h"
#include "shell/setting_keys.h"

namespace kr::engine {

namespace {

// The key's number, or none when its text is empty.
std::optional<float> number_of(const shell::Vars& vars, std::string_view key) {
    const std::string text = shell::get_setting_string(vars, key);
    if (text.empty()) {
        return std::nullopt;
    }
    return static_cast<float>(platform::parse_number_lenient(text));
}

bool present(const shell::Vars& vars, std::string_view key) {
    return !shell::get_setting_string(vars, key).empty();
}

// Not-a-number counts as the low end.
float clamped(float v, float lo, float hi) {
    // std::clamp would hand a NaN back unchanged, and casting that to an integer in whole_of is
    // undefined.
    return std::isnan(v) ? lo : std::clamp(v, lo, hi);
}

// The fraction cut off, held to 0..most.
std::uint32_t whole_of(const shell::Vars& vars, std::string_view key, std::uint32_t fallback,
                       std::uint32_t most) {
    const std::optional<float> v = number_of(vars, key);
    if (!v) {
        return fallback;
    }
    // Clamped before the cast, since a negative or too large float has no defined unsigned value.
    // With most = 8, "3.9" gives 3, "-2" gives 0 and "12" gives 8.
    return static_cast<std::uint32_t>(std::trunc(clamped(*v, 0.0f, static_cast<float>(most))));
}

float float_of(const shell::Vars& vars, std::string_view key, float fallback, float lo, float hi) {
    const std::optional<float> v = number_of(vars, key);
    return v ? clamped(*v, lo, hi) : fallback;
}

// These fields force a new renderer when they differ. The other detail fields, such as
// detail_adjust and skip_render_dls, are left out and so can change in place.
bool same_detail(const render::RenderSettings& a, const render::RenderSettings& b) {
    return a.anisotropy == b.anisotropy && a.mip_reduction == b.mip_reduction &&
           a.sky_mip_reduction == b.sky_mip_reduction && a.tex_detail == b.tex_detail;
}

}  // namespace

void read_detail_settings(const shell::Vars& vars, const render::RenderSettings& first_run,
                          render::RenderSettings& out) {
    out.detail_adjust =
        float_of(vars, "shapes.detail_adjust", first_run.detail_adjust, 0.01f, 10.0f);
    out.skip_render_dls = whole_of(vars, "shapes.skip_render_dls", first_run.skip_render_dls, 8);
    const std::optional<float> shadow = number_of(vars, "shapes.shadow_detail");
    out.shadow_detail = shadow ? *shadow : first_run.shadow_detail;
    out.mip_reduction = whole_of(vars, "opengl.mip_reduction", first_run.mip_reduction, 8);
    out.sky_mip_reduction =
        whole_of(vars, "opengl.sky_mip_reduction", first_run.sky_mip_reduction, 8);
    out.tex_detail = whole_of(vars, "terrain.tex_detail", first_run.tex_detail, 8);
}

render::GraphicsExtras read_effect_settings(const shell::Vars& vars,
                                            const render::GraphicsExtras& first_run) {
    // Only keys with text are read through the typed getters, so a getter's own default for an
    // absent key never replaces the first-run value.
    render::GraphicsExtras e = first_run;
    if (present(vars, "graphics.bloom")) {
        e.bloom = shell::get_bloom(vars);
    }
    if (present(vars, "graphics.normal_strength")) {
        e.normal_strength = shell::get_normal_strength(vars);
    }
    if (present(vars, "graphics.ao_strength")) {
        e.ao_strength = shell::get_ao_strength(vars);
    }
    if (present(vars, "graphics.ssao")) {
        e.ssao = shell::get_ssao(vars);
    }
    if (present(vars, "graphics.shadows")) {
        e.shadows = shell::get_shadows(vars);
    }
    if (present(vars, "graphics.glass_jar")) {
        e.glass_jar = shell::get_glass_jar(vars);
    }
    if (present(vars, "graphics.hdr")) {
        e.hdr = shell::get_hdr(vars);
    }
    if (present(vars, "graphics.normal_maps")) {
        e.normal_maps = shell::get_normal_maps(vars);
    }
    return e;
}

render::RenderSettings read_render_settings(const shell::Vars& vars,
                                            const render::RenderSettings& first_run) {
    render::RenderSettings s = first_run;
    read_detail_settings(vars, first_run, s);
    s.render_scale = float_of(vars, "video.render_scale", first_run.render_scale, 0.25f, 1.0f);
    s.graphics = read_effect_settings(vars, first_run.graphics);
    if (const std::optional<float> v = number_of(vars, "video.anisotropy")) {
        // Maps the slider's 0..1 to 1..16 samples: 0 gives 1, 1 gives 16, and 0.5 gives 8.5, which
        // rounds up to 9.
        s.anisotropy =
            static_cast<std::uint16_t>(std::round(clamped(*v, 0.0f, 1.0f) * 15.0f + 1.0f));
    }
    return s;
}

SettingsChange compare_render_settings(const render::RenderSettings& current,
                                       const render::RenderSettings& wanted) {
    // Only the low 40 bits of the key can demand a rebuild. A difference confined to the higher
    // bits passes on to the full comparison below.
    constexpr std::uint64_t kKeyBits = (std::uint64_t{1} << 40) - 1;
    const std::uint64_t a = render::scene::render_settings_key(current.graphics) & kKeyBits;
    const std::uint64_t b = render::scene::render_settings_key(wanted.graphics) & kKeyBits;
    if (a != b || !same_detail(current, wanted)) {
        return SettingsChange::rebuild;
    }
    // Reached once no rebuild is needed, so any field that still differs, such as render_scale,
    // means an in-place change.
    return current == wanted ? SettingsChange::none : SettingsChange::in_place;
}

render::RenderSettings first_run_render_settings(const Engine& engine) {
    // Without a valid adapter there is nothing to query, so the defaults are worked out from an
    // empty adapter description.
    if (!engine.graphics || !engine.graphics->adapter.valid()) {
        return render::default_render_settings({});
    }
    return render::default_render_settings(engine.graphics->adapter.info());
}

}  // namespace kr::engine
