/*
 * Turns world events into one-shot sounds, queued explosion effects and small records, and keeps
 * the looping engine voices in step with the tanks. Each event goes through a visitor built for
 * that one call, while the loops are worked out from a fresh list of tanks on every update. Both
 * sides keep what must last in the EventSounds that the caller owns. Sounds are found by text: a
 * tank leads to its registry entry, that to an effect record, and that to the field holding a
 * profile name or number. Effect requests are only appended here, so emptying the queue is up to
 * its reader.
 */
#include "engine/client/event_sounds.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "engine/world/world_objects.h"
#include "game/fields.h"
#include "game/params.h"
#include "game/saturating.h"
#include "game/world.h"
#include "platform/decimal_text.h"

namespace kr::engine {

namespace {

audio::Vec3 to_audio(const game::Vec3& v) {
    return {v.x, v.y, v.z};
}

// The word becomes the middle of record field names, so changing one here changes which fields are
// read. A kind outside the three cases gives null, which the collision handler takes as no sound.
const char* collision_word(game::CollisionKind kind) {
    switch (kind) {
        case game::CollisionKind::Ground:
            return "ground";
        case game::CollisionKind::Tank:
            return "tank";
        case game::CollisionKind::Static:
            return "static";
    }
    return nullptr;
}

// Joins the parts of a field name: "hard_", "tank" and "_collision_speed" give
// "hard_tank_collision_speed". The word must not be null, so the collision handler tests it before
// its first call.
std::string fx_key(std::string_view prefix, const char* word, std::string_view suffix) {
    std::string key(prefix);
    key += word;
    key += suffix;
    return key;
}

// The subtraction is done unsigned because a signed difference out of range would be undefined.
// 1500 after 1200 gives 300; a clock that went back from 1500 to 1200 gives -300.
std::int64_t elapsed_ms(std::int64_t now, std::int64_t before) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(now) -
                                     static_cast<std::uint64_t>(before));
}

// The name of the tank's effect record: its registry definition's "fx"
// field; none when the tank is not registered or the field is missing.
std::optional<std::string_view> tank_fx_record(const Game& game, game::EntityId tank) {
    const gameplay::ObjectEntry* entry = gameplay::object_by_tank_handle(game.registry, tank);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return game::record_field_value(game.fields, entry->def_name, "fx");
}

// Passes a missing record on as a missing value, so lookups can be chained without a test between
// them.
std::optional<std::string_view> fx_record_field(const Game& game,
                                                std::optional<std::string_view> fx,
                                                std::string_view field) {
    if (!fx) {
        return std::nullopt;
    }
    return game::record_field_value(game.fields, *fx, field);
}

// The tank must be known to both the registry and the world; an id found in only one of them gives
// null.
const game::Tank* registered_tank(const Game& game, game::EntityId id) {
    if (gameplay::object_by_tank_handle(game.registry, id) == nullptr) {
        return nullptr;
    }
    return game::find_tank(game.world, id);
}

// A map object's `field` sound at its position, when the object is registered
// and in the world and its definition has the field.
void play_object_sound(const Game& game, audio::AudioBackend& audio, game::EntityId object,
                       std::string_view field) {
    const gameplay::ObjectEntry* entry = gameplay::object_by_handle_kind2(game.registry, object);
    if (entry == nullptr) {
        return;
    }
    const game::MapObject* found = game::find_map_object(game.world, object);
    if (found == nullptr) {
        return;
    }
    const auto sound = game::record_field_value(game.fields, entry->def_name, field);
    if (sound && !sound->empty()) {
        // Entry 3 of the transform is the object's position.
        play_profile_at(audio, *sound, found->transform[3]);
    }
}

// The visitor for one world event: std::visit picks the overload by the event's type. It holds
// references, so it must not outlive the call that built it.
struct EventPlayer {
    EventSounds& sounds;
    Game& game;
    // Null without sound: the event's records are kept all the same.
    audio::AudioBackend* audio;
    // Without a local tank no hit counts as the player's own.
    std::optional<game::EntityId> local_tank;
    std::int64_t now_ms;

    // The test for a missing backend sits here and in play_object, so the handlers can keep their
    // records without asking whether there is sound.
    void play(std::string_view sound, const game::Vec3& at) const {
        if (audio != nullptr) {
            play_profile_at(*audio, sound, at);
        }
    }

    void play_object(game::EntityId object, std::string_view field) const {
        if (audio != nullptr) {
            play_object_sound(game, *audio, object, field);
        }
    }

    void operator()(const game::Fired& e) {
        // Stored before the tank is looked up, so the shot is timed even when the tank is no
        // longer in the world.
        sounds.last_shot_times[e.tank] = now_ms;
        const game::Tank* tank = game::find_tank(game.world, e.tank);
        if (tank == nullptr) {
            return;
        }
        // This name stays when the event has no weapon, the weapon's parameters are not found, or
        // they name no fire sound.
        std::string name = "fireSound";
        if (!e.weapon.empty()) {
            const game::SharedProjectileParams weapon = cached_projectile_params(game, e.weapon);
            if (weapon && !weapon->fire_sound.empty()) {
                name = weapon->fire_sound;
            }
        }
        play(name, tank->position);
    }

    void operator()(const game::DryFired& e) {
        if (const game::Tank* tank = game::find_tank(game.world, e.tank)) {
            play("dryFireSound", tank->position);
        }
    }

    // A bounce only queues an effect and plays nothing itself. The projectile must still be in the
    // world, since its parameters are reached through it.
    void operator()(const game::ProjectileBounced& e) {
        const game::Projectile* projectile = game::find_projectile(game.world, e.projectile);
        if (projectile != nullptr && projectile->params &&
            !projectile->params->bounce_explosion.empty()) {
            sounds.effect_requests.push_back({projectile->params->bounce_explosion, e.point});
        }
    }

    void operator()(const game::ProjectileExploded& e) {
        // Looked up by the definition name in the event, so the projectile itself need not exist
        // any more.
        const game::SharedProjectileParams weapon = cached_projectile_params(game, e.definition);
        if (!weapon) {
            return;
        }
        // Points into the parameters, which the shared handle above keeps alive until the handler
        // returns.
        const std::string* name = &weapon->other_explosion;
        if (e.hit_kind == game::TraceKind::Tank) {
            const bool own = local_tank && *local_tank == e.hit_id;
            // With local tank 7, a hit on 7 uses the own-tank explosion, or the tank explosion
            // when that is empty. A hit on 9 uses the tank explosion. An empty tank explosion does
            // not fall back to the other one.
            name = own && !weapon->own_tank_explosion.empty() ? &weapon->own_tank_explosion
                                                              : &weapon->tank_explosion;
        }
        if (name->empty()) {
            return;
        }
        // Queued before the sound is looked up, so an explosion without a sound is still drawn.
        sounds.effect_requests.push_back({*name, e.point});
        const auto sound = game::record_field_value(game.fields, *name, "sound");
        if (sound && !sound->empty()) {
            play(*sound, e.point);
        }
    }

    void operator()(const game::ProjectileRemoved& e) {
        sounds.projectile_names.erase(e.projectile);
    }

    void operator()(const game::Collided& e) {
        // Only a living tank clatters; a wreck that is pushed around is silent.
        const game::Tank* tank = registered_tank(game, e.tank);
        const char* word = collision_word(e.contact.kind);
        if (tank == nullptr || tank->destroyed || word == nullptr) {
            return;
        }
        const CollisionSoundKey key{e.tank, e.contact.kind};
        // A missing interval field reads as 0, and then no collision is held back as long as the
        // clock does not run backwards.
        const std::int64_t interval = game::saturating_trunc(
            tank_fx_number(game, e.tank, fx_key("", word, "_collision_interval_ms")));
        // Searched with find so that a first collision has no earlier time and is not held back.
        const auto last = sounds.collision_sound_times.find(key);
        // With an interval of 250 and a last sound at 1000, a collision at 1249 is silent and one
        // at 1250 may sound.
        if (last != sounds.collision_sound_times.end() &&
            elapsed_ms(now_ms, last->second) < interval) {
            return;
        }
        std::string field;
        // The hard limit is tested first because a hard hit usually passes the soft one too. With
        // limits 10 and 3, speed 12 is hard, 5 is soft and 2 is silent. A missing limit reads as
        // 0, which every speed from 0 up reaches.
        if (e.speed >= tank_fx_number(game, e.tank, fx_key("hard_", word, "_collision_speed"))) {
            field = fx_key("hard_", word, "_collision_sound");
        } else if (e.speed >=
                   tank_fx_number(game, e.tank, fx_key("soft_", word, "_collision_speed"))) {
            field = fx_key("soft_", word, "_collision_sound");
        } else {
            return;
        }
        const std::string name = object_fx_field(game, e.tank, field);
        // Leaves before the time is stored, so a collision without a named sound does not start
        // the interval.
        if (name.empty()) {
            return;
        }
        play(name, tank->position);
        // Timed from the attempt, whether or not the backend knew the sound.
        sounds.collision_sound_times[key] = now_ms;
    }

    void operator()(const game::PowerUpSwitched& e) {
        const auto animated = sounds.animated_objects.find(e.object);
        if (animated != sounds.animated_objects.end()) {
            // Replaces the whole state, so a repeated switch to the same setting also restarts its
            // time.
            animated->second = AnimatedObjectState{now_ms, e.on};
        }
        play_object(e.object, e.on ? "sound" : "sound_off");
    }

    void operator()(const game::PadUsed& e) { play_object(e.object, "sound"); }

    void operator()(const game::VolcanoErupted& e) { play_object(e.volcano, "sound"); }

    void operator()(const game::BrainEjected& e) {
        // Kept before the tank is looked up, so the name does not depend on the tank. The entry
        // goes when the projectile is removed.
        if (e.projectile && !e.shape.empty()) {
            sounds.projectile_names.insert_or_assign(*e.projectile, e.shape);
        }
        const game::Tank* tank = registered_tank(game, e.tank);
        if (tank == nullptr) {
            return;
        }
        const std::string name = object_fx_field(game, e.tank, "loose_head_sound");
        if (!name.empty()) {
            play(name, tank->position);
        }
    }

    // Takes the events that have no handler, as std::visit needs a call for every alternative. A
    // new event type therefore compiles and stays silent until it gets its own overload.
    template <typename Other>
    void operator()(const Other&) {}
};

audio::VoiceHandle start_engine_loop(const Game& game, audio::AudioBackend& audio,
                                     const LiveTankState& tank, std::string_view field) {
    const std::string name = object_fx_field(game, tank.id, field);
    if (name.empty() || !audio.find_profile(name)) {
        return 0;
    }
    // The voice is created at the tank's position and then started; the handle that the start
    // returns is the one kept.
    const audio::VoiceHandle created =
        audio.create_voice(name, std::nullopt, to_audio(tank.position));
    return audio.start_voice(created);
}

void steer_engine_loop(audio::AudioBackend& audio, audio::VoiceHandle voice,
                       const LiveTankState& tank, float pitch0, float pitch1, float vol0,
                       float vol1) {
    if (voice == 0) {
        return;
    }
    audio.set_voice_vector(voice, audio::kVoiceVectorPosition, to_audio(tank.position));
    // Runs in a straight line from pitch0 at rest to pitch1 at full load: 0.8 to 1.6 at load 0.5
    // gives 1.2. The floor keeps the pitch above 0 when the fields are missing.
    audio.set_voice_param(voice, audio::kVoiceParamPitch,
                          std::max(pitch0 + (pitch1 - pitch0) * tank.load, 0.05f));
    audio.set_voice_param(voice, audio::kVoiceParamVolume,
                          std::max(vol0 + (vol1 - vol0) * tank.load, 0.0f));
}

}  // namespace

void play_profile_at(audio::AudioBackend& audio, std::string_view sound,
                     const game::Vec3& position) {
    if (audio.find_profile(sound)) {
        audio.play_profile(sound, to_audio(position));
    }
}

std::string object_fx_field(const Game& game, game::EntityId tank, std::string_view field) {
    // The text is copied, so the result does not depend on the record table. A missing field and
    // an empty one look the same to the caller.
    const auto value = fx_record_field(game, tank_fx_record(game, tank), field);
    return value ? std::string(*value) : std::string();
}

float tank_fx_number(const Game& game, game::EntityId tank, std::string_view field) {
    return platform::parse_f32_lenient(object_fx_field(game, tank, field));
}

std::vector<LiveTankState> collect_live_tank_states(const Game& game) {
    std::vector<LiveTankState> out;
    for (const game::Tank& tank : game.world.tanks) {
        if (tank.removed || gameplay::object_by_tank_handle(game.registry, tank.id) == nullptr) {
            continue;
        }
        // A tank without parameters is measured against the default top speed.
        const float max_speed = tank.params ? tank.params->max_speed : game::TankParams{}.max_speed;
        // Speed 6 of 12 gives 0.5, and 15 of 12 is cut to 1. The lower bound of 0.1 avoids a
        // division by zero for a tank that cannot move.
        const float load = std::min(1.0f, game::length(tank.velocity) / std::max(max_speed, 0.1f));
        out.push_back(LiveTankState{tank.id, tank.position, load, tank.destroyed});
    }
    return out;
}

void play_tank_event_sounds(EventSounds& sounds, Game& game, audio::AudioBackend* audio,
                            const game::WorldEvent& event, std::optional<game::EntityId> local_tank,
                            std::int64_t now_ms) {
    std::visit(EventPlayer{sounds, game, audio, local_tank, now_ms}, event);
}

void update_engine_sounds(EventSounds& sounds, const Game& game, audio::AudioBackend& audio) {
    const std::vector<LiveTankState> tanks = collect_live_tank_states(game);

    // Loops of tanks that are gone or wrecked end first; the second pass then starts and steers
    // those of the living.
    for (auto it = sounds.engine_voices.begin(); it != sounds.engine_voices.end();) {
        const auto listed = std::find_if(tanks.begin(), tanks.end(),
                                         [&](const LiveTankState& t) { return t.id == it->first; });
        if (listed != tanks.end() && !listed->dead) {
            ++it;
            continue;
        }
        // Copied out because the erase destroys the entry that holds the handles.
        const EngineVoices voices = it->second;
        it = sounds.engine_voices.erase(it);
        audio.stop_voice(voices.loop_a);
        audio.stop_voice(voices.loop_b);
    }

    for (const LiveTankState& tank : tanks) {
        if (tank.dead) {
            continue;
        }
        // The effect record is found once for the eight numbers of the loops.
        const std::optional<std::string_view> fx = tank_fx_record(game, tank.id);
        const auto number = [&](std::string_view field) {
            return platform::parse_f32_lenient(
                fx_record_field(game, fx, field).value_or(std::string_view{}));
        };
        const float pitch_a0 = number("engine_pitch_a0");
        const float pitch_a1 = number("engine_pitch_a1");
        const float vol_a0 = number("engine_vol_a0");
        const float vol_a1 = number("engine_vol_a1");
        const float pitch_b0 = number("engine_pitch_b0");
        const float pitch_b1 = number("engine_pitch_b1");
        const float vol_b0 = number("engine_vol_b0");
        const float vol_b1 = number("engine_vol_b1");

        auto found = sounds.engine_voices.find(tank.id);
        // Dying erases the entry, so a tank that lives again under the same id gets new loops.
        if (found == sounds.engine_voices.end()) {
            // A tank whose loops do not start keeps handles 0 and is not
            // retried while it lives.
            const EngineVoices voices{
                .loop_a = start_engine_loop(game, audio, tank, "engine_sound_a"),
                .loop_b = start_engine_loop(game, audio, tank, "engine_sound_b")};
            found = sounds.engine_voices.emplace(tank.id, voices).first;
        }
        // New loops are steered in the same call that starts them, so they do not wait for the
        // next update to get their pitch and volume.
        const EngineVoices voices = found->second;
        steer_engine_loop(audio, voices.loop_a, tank, pitch_a0, pitch_a1, vol_a0, vol_a1);
        steer_engine_loop(audio, voices.loop_b, tank, pitch_b0, pitch_b1, vol_b0, vol_b1);
    }
}

}  // namespace kr::engine
