#include "engine/scene/projectile_sprites.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "assets/layout.h"
#include "game/shape_layout.h"
#include "game/vec.h"

namespace kr::engine {

namespace {

using game::Vec3;
// Trail sprites from the tail end to the projectile: where each sits along
// the trail, its size as a share of the sprite scale and its alpha (close to
// 1 - 0.6 f and 0.8 - 0.7 f).
struct TrailSprite {
    float along = 0.0f;
    float size = 0.0f;
    float alpha = 0.0f;
};
constexpr std::array<TrailSprite, 5> kTrail{{
    {1.0f, 0.39999998f, 0.1f},
    {0.8f, 0.52f, 0.23999998f},
    {0.6f, 0.64f, 0.37999997f},
    {0.4f, 0.76f, 0.52000004f},
    {0.2f, 0.88f, 0.66f},
}};
constexpr std::array<float, 4> kExhaustColour{1.0f, 0.8f, 0.45f, 1.0f};
// Below this speed a projectile draws no trail.
constexpr float kTrailMinSpeed = 0.001f;

// The texture path of a picture the definition names, or none for one the
// join refuses.
std::optional<std::string> texture_path(const std::filesystem::path& root,
                                        const std::filesystem::path& base,
                                        std::string_view reference) {
    Result<std::filesystem::path> joined = assets::join_asset_path(root, base, reference);
    if (!joined.ok()) {
        return std::nullopt;
    }
    return joined->string();
}

render::SpriteInstance sprite_at(std::string texture, const Vec3& position, float size,
                                 std::array<float, 4> colour, bool additive) {
    render::SpriteInstance sprite;
    sprite.texture_path = std::move(texture);
    sprite.colour = colour;
    sprite.orientation = static_cast<std::uint32_t>(render::SpriteOrientation::CameraFacing);
    sprite.position = position;
    sprite.size = size;
    sprite.additive = additive;
    return sprite;
}

// The two pictures of one projectile definition, joined once a frame: most
// projectiles in flight share a few definitions.
struct DefTextures {
    const game::ProjectileParams* def = nullptr;
    std::optional<std::string> resource;
    std::optional<std::string> glow;
};

const DefTextures& textures_of(std::vector<DefTextures>& known, const game::ProjectileParams& def,
                               const std::filesystem::path& root,
                               const std::filesystem::path& base) {
    for (const DefTextures& entry : known) {
        if (entry.def == &def) {
            return entry;
        }
    }
    return known.emplace_back(DefTextures{&def, texture_path(root, base, def.resource),
                                          texture_path(root, base, def.exhaust_glow)});
}

}  // namespace

std::vector<render::SpriteInstance> build_projectile_sprites(const Game& game, float alpha) {
    std::vector<render::SpriteInstance> sprites;
    const std::filesystem::path root = assets::text_to_path(game.asset_root);
    const std::filesystem::path base = assets::text_to_path(game.mission_dir);
    const float clock_s = static_cast<float>(game.world.clock_ms) / 1000.0f;
    std::vector<DefTextures> known;
    // At most the trail, the glow and the own sprite each.
    sprites.reserve(game.world.projectiles.size() * (kTrail.size() + 2));
    for (const game::Projectile& projectile : game.world.projectiles) {
        const game::ProjectileParams* def = projectile.params.get();
        if (projectile.removed || def == nullptr ||
            !std::holds_alternative<game::ProjectileFlying>(projectile.state) ||
            def->resource.empty() || game::shape_is_dts(*def)) {
            continue;
        }
        const Vec3 p = projectile.previous_position * (1.0f - alpha) + projectile.position * alpha;
        const DefTextures& textures = textures_of(known, *def, root, base);
        const std::optional<std::string>& resource = textures.resource;
        const float speed = game::length(projectile.velocity);

        if (def->trail_length > 0.0f && speed > kTrailMinSpeed && resource) {
            const float flown_s =
                alpha * game::kStepSeconds +
                static_cast<float>(game.world.clock_ms - projectile.spawn_ms) / 1000.0f;
            // The distance flown since launch, capped; fmin takes the cap
            // when the product is not a number.
            const float trail = std::fmin(def->trail_length, flown_s * speed);
            const Vec3 back = -projectile.velocity / speed;
            for (const TrailSprite& t : kTrail) {
                sprites.push_back(sprite_at(*resource, p + back * (trail * t.along),
                                            def->sprite_scale * t.size,
                                            {1.0f, 0.8f, 0.45f, t.alpha}, true));
            }
        }

        if (!def->exhaust_glow.empty() && def->exhaust_glow_size > 0.0f) {
            if (const std::optional<std::string>& glow = textures.glow) {
                const Vec3 back =
                    game::normalised_or(-projectile.velocity, Vec3{0.0f, 0.0f, -1.0f});
                // The id gives each projectile its own flicker phase.
                const float t = static_cast<float>(projectile.id) * 0.37f +
                                alpha * game::kStepSeconds + clock_s;
                const float flicker =
                    1.0f + 0.12f * std::sin(37.0f * t) + 0.08f * std::sin(61.0f * t + 1.3f);
                sprites.push_back(sprite_at(*glow, p + back * def->exhaust_offset,
                                            flicker * def->exhaust_glow_size, kExhaustColour,
                                            true));
            }
        }

        if (def->display_shape.empty() && resource) {
            sprites.push_back(
                sprite_at(*resource, p, def->sprite_scale, {1.0f, 1.0f, 1.0f, 1.0f}, false));
        }
    }
    return sprites;
}

}  // namespace kr::engine
