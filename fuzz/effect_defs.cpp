// Arbitrary field texts as particle, emitter and explosion records, then a
// few frames of the effects they describe: reading never fails, and the
// simulation neither crashes nor narrows a float out of range, whatever the
// numbers (huge periods, negative lifetimes, NaN, infinities). Input: one
// record per line, "class name key=value;key=value...", the class taken as
// written so that letter case and near misses are exercised too.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_require.h"
#include "render/effect_defs.h"
#include "render/effects_state.h"
#include "render/sprite_instance.h"

namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

kr::assets::FieldRecord parse_record(std::string_view line) {
    kr::assets::FieldRecord record;
    const std::vector<std::string_view> words = split(line, ' ');
    record.class_name = std::string(words[0]);
    if (words.size() > 1) {
        record.name = std::string(words[1]);
    }
    if (words.size() > 2) {
        const std::size_t rest = words[0].size() + words[1].size() + 2;
        for (std::string_view field : split(line.substr(std::min(rest, line.size())), ';')) {
            const std::size_t eq = field.find('=');
            if (eq != std::string_view::npos) {
                record.fields.emplace_back(std::string(field.substr(0, eq)),
                                           std::string(field.substr(eq + 1)));
            }
        }
    }
    return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kr::assets::DefRegistry registry;
    for (std::string_view line : split(text, '\n')) {
        if (registry.entries.size() >= 32) {
            break;
        }
        registry.entries.push_back({parse_record(line), false});
    }
    const kr::render::EffectDefs defs =
        kr::render::build_effect_defs("/nonexistent-fuzz-assets", registry);
    for (const kr::render::EmitterParams& emitter : defs.emitter_params) {
        kr::fuzz::require(emitter.ejection_period_ms >= 1);
        for (const std::size_t index : emitter.particles) {
            kr::fuzz::require(index < defs.particle_params.size());
        }
    }

    kr::render::EffectsState state = kr::render::create_effects_state(defs);
    std::size_t started = 0;
    for (const kr::render::EmitterParams& emitter : defs.emitter_params) {
        if (started++ == 4) {
            break;
        }
        kr::render::PlacementBlock block{};
        block[2] = {0.0f, 0.3f, 1.0f, 0.0f};
        kr::render::start_emitter(state, emitter.name, block);
    }
    for (const kr::render::ExplosionParams& explosion : defs.explosion_params) {
        kr::render::spawn_explosion(state, explosion.name, {1.0f, 2.0f, 3.0f});
    }
    // A few frames of at most 250 ms each: enough to emit, expire and
    // pre-advance, bounded so a 1 ms period cannot flood memory.
    const std::uint32_t steps[] = {0, 16, 250, 33, 1};
    for (const std::uint32_t dt : steps) {
        kr::render::advance_particles(state, dt);
        kr::fuzz::require(state.particles.size() < 100000);
        const std::vector<kr::render::SpriteInstance> sprites =
            kr::render::build_effect_sprites(state);
        const std::vector<std::vector<kr::render::SpriteInstance>> lists = {sprites};
        kr::render::SpriteFrame frame;
        kr::render::build_sprite_frame(
            frame, lists, {0.0f, -10.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
            [](const std::string&) { return std::optional<std::size_t>(0); });
        kr::fuzz::require(frame.vertices.size() == frame.batches.size() * 6);
    }
    return 0;
}
