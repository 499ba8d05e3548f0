#include "game/reticle.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "game/aim.h"
#include "game/angles.h"
#include "game/muzzle.h"
#include "game/trace.h"
#include "platform/step_math.h"

namespace kr::game {

namespace {

// Marks point back along the path towards where the shot was this long
// before.
constexpr float kDirectionLookBack = 0.25f;
// Smoothing is defined per 100 ms; a longer gap snaps to the new path.
constexpr std::int64_t kSmoothWindowMs = 100;

// The shot's seed: the tank's count of shots after `ahead` more, wrapping
// as the tank's own count does.
std::uint32_t shot_seed(std::int32_t shots_fired, std::int32_t ahead) {
    return static_cast<std::uint32_t>(shots_fired) + static_cast<std::uint32_t>(ahead);
}

// Time difference without signed overflow on absurd clocks.
std::int64_t elapsed_ms(std::int64_t now, std::int64_t before) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(now) -
                                     static_cast<std::uint64_t>(before));
}

float launch_speed(const ProjectileParams& weapon, float aim, float gravity) {
    if (is_lobbed(weapon) && weapon.launch_range_max > 0.0f) {
        return launch_speed_for_aim(weapon, aim, gravity);
    }
    return weapon.velocity;
}

// The closed form of the world's flight, relative to the tank's position.
struct Path {
    Vec3 origin;
    Vec3 velocity;
    float az = 0.0f;
    // The world moves a lobbed projectile before it applies gravity.
    float step_correction = 0.0f;

    Vec3 at(float t) const {
        Vec3 p = origin + velocity * t;
        p.z = p.z + (0.5f * az * (t * t) + step_correction * t);
        return p;
    }
};

struct SpotSearch {
    std::optional<ReticleSprite> spot;
    std::optional<TraceHit> hit;
};

// The first hit along the segments muzzle → mark 0 → mark 1 ... up to the
// last mark within the lifetime.
SpotSearch search_spot(const World& world, const Tank& tank, const ReticleParams& reticle,
                       const ProjectileParams& weapon, const ReticleState& state, std::size_t row,
                       std::size_t n, std::size_t lifetime_marks, const Vec3& muzzle,
                       const Vec3& offset) {
    SpotSearch out;
    const auto& offsets = state.mark_offsets[row];
    Vec3 prev = muzzle;
    for (std::size_t j = 0; j < lifetime_marks; ++j) {
        const Vec3 cur = offsets[j] + tank.position;
        const TraceHit hit = trace_segment(world, prev, cur, true, tank.id, 0.0f);
        if (hit.kind != TraceKind::None) {
            const float len = length(cur - prev);
            if (len == 0.0f) {
                return out;
            }
            const float fn = static_cast<float>(n);
            const float w0 = j >= 1 ? static_cast<float>(j - 1) / fn : 0.0f;
            const float w1 = static_cast<float>(j) / fn;
            const float u = length(hit.point - prev) / len;
            const float w = w0 * (1.0f - u) + w1 * u;
            ReticleSprite spot;
            spot.size = reticle.spot_size_near * (1.0f - w) + reticle.spot_size_far * w;
            spot.direction = (cur - prev) / len;
            // Pulled back towards the shooter so it is not buried in what it
            // marks, more so far away where depth precision is coarse.
            spot.position = hit.point - spot.direction * (0.1f * (1.0f - w) + 2.0f * w);
            out.spot = spot;
            out.hit = hit;
            return out;
        }
        prev = cur;
    }
    if (weapon.max_life_ms > 0) {
        const Vec3 last = offsets[lifetime_marks - 1];
        out.spot = ReticleSprite{last + tank.position, normalised_or_zero(last - offset),
                                 reticle.spot_size_far};
    }
    return out;
}

// The marks' flight times, all `count` of them, and how many of the first
// fall within the weapon's lifetime.
struct MarkTimes {
    std::array<float, kReticleMarks> times{};
    std::size_t count = 0;
    std::size_t lifetime = 0;
};

MarkTimes mark_times(const ReticleParams& reticle, const ProjectileParams& weapon) {
    MarkTimes out;
    const std::size_t n =
        static_cast<std::size_t>(std::clamp(reticle.tick_count, 0, std::int32_t{kReticleMarks}));
    out.count = n;
    for (std::size_t i = 0; i < n; ++i) {
        // Mark 0 sits at start_time whatever the exponent (0^0 would move it).
        out.times[i] =
            i == 0 ? reticle.start_time
                   : reticle.start_time +
                         reticle.time_step * static_cast<float>(platform::pow(
                                                 static_cast<double>(i),
                                                 static_cast<double>(reticle.spacing_exponent)));
    }
    out.lifetime = n;
    if (weapon.max_life_ms > 0) {
        out.lifetime = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (out.times[i] * 1000.0f <= static_cast<float>(weapon.max_life_ms)) {
                ++out.lifetime;
            }
        }
    }
    return out;
}

// What the weapon's reticle shows besides the marks.
struct ReticleLook {
    bool lobbed = false;
    // A lobbed shot of several pellets: half-size spots and one ring round
    // where they all land.
    bool aggregate = false;
    // Marks as wide as the spread cone, whose half-angle tangent is `cone`.
    bool widen = false;
    float cone = 0.0f;
    bool show_ring = false;
    bool trace_path = false;
};

ReticleLook reticle_look(const ProjectileParams& weapon, const ReticleParams& reticle,
                         std::size_t pellets, std::size_t lifetime_marks) {
    ReticleLook look;
    look.lobbed = is_lobbed(weapon);
    look.aggregate = look.lobbed && weapon.pellet_count >= 2;
    look.widen = !look.aggregate && weapon.spread_ring && pellets > 1;
    look.cone = look.widen ? platform::tan(weapon.spread_angle * kPi / 180.0f * 0.5f) : 0.0f;
    look.show_ring = !reticle.ring_image.empty() && weapon.blast_radius > 0.0f;
    look.trace_path = lifetime_marks > 0 && reticle.show_spot;
    return look;
}

// How much of each mark's last place it keeps after `dt` ms; nothing after
// a jump.
std::array<float, kReticleMarks> mark_keep(const ReticleParams& reticle, std::size_t n,
                                           std::int64_t dt) {
    std::array<float, kReticleMarks> keep{};
    if (dt >= 0 && dt <= kSmoothWindowMs) {
        const float exponent = static_cast<float>(dt) / 100.0f;
        for (std::size_t i = 0; i < n; ++i) {
            const float f = platform::pow(
                std::clamp(static_cast<float>(i) / static_cast<float>(n), 0.05f, 0.95f),
                reticle.smooth_exponent);
            const float s = reticle.smooth_near * (1.0f - f) + reticle.smooth_far * f;
            // A NaN here would poison the state for good; let the mark jump.
            keep[i] = std::isnan(s) ? 0.0f : platform::pow(std::clamp(s, 0.1f, 1.0f), exponent);
        }
    }
    return keep;
}

// One pellet row's marks moved towards their places on the path.
void smooth_row(ReticleState& state, std::size_t row, const Path& path, const MarkTimes& marks,
                const std::array<float, kReticleMarks>& keep) {
    auto& offsets = state.mark_offsets[row];
    auto& directions = state.mark_directions[row];
    for (std::size_t i = 0; i < marks.count; ++i) {
        const Vec3 p = path.at(marks.times[i]);
        const Vec3 back = normalised_or_zero(path.at(marks.times[i] - kDirectionLookBack) - p);
        const float k = keep[i];
        offsets[i] = p * (1.0f - k) + offsets[i] * k;
        directions[i] = normalised_or_zero(back * (1.0f - k) + directions[i] * k);
    }
}

// The row's spot and ring; whether its marks are drawn. An aggregate's
// ring waits for the first row's hit.
bool add_spot_and_ring(ReticleView& view, std::optional<TraceHit>& aggregate_hit, SpotSearch& found,
                       const ReticleLook& look, const ProjectileParams& weapon, std::size_t row,
                       std::size_t rows) {
    bool emit_marks = row == 0;
    if (look.aggregate) {
        if (found.spot) {
            found.spot->size *= 0.5f;
            view.spots.push_back(*found.spot);
        }
        if (row == 0) {
            aggregate_hit = found.hit;
        }
        return emit_marks;
    }
    if (found.spot) {
        view.spots.push_back(*found.spot);
    }
    if (look.show_ring && found.hit) {
        view.rings.push_back(
            ReticleSprite{found.hit->point, found.hit->normal, 2.0f * weapon.blast_radius});
    }
    if (!weapon.spread_ring) {
        emit_marks = emit_marks || row == rows - 1 || row == (rows - 1) / 2;
    }
    return emit_marks;
}

void add_marks(ReticleView& view, const ReticleState& state, std::size_t row,
               const ReticleParams& reticle, const ReticleLook& look, std::size_t lifetime_marks,
               const Vec3& offset, const Vec3& tank_position) {
    const auto& offsets = state.mark_offsets[row];
    const auto& directions = state.mark_directions[row];
    for (std::size_t i = 0; i < lifetime_marks; ++i) {
        float size = reticle.size;
        if (look.widen) {
            const float cone_size = length(offsets[i] - offset) * 2.0f * look.cone;
            if (cone_size > size) {
                size = cone_size;
            }
        }
        view.marks.push_back(ReticleSprite{offsets[i] + tank_position, directions[i], size});
    }
}

}  // namespace

float lob_spread_radius(const ProjectileParams& weapon, const Mat4& muzzle,
                        const Vec3& muzzle_offset, float aim, std::int32_t shots_fired, float speed,
                        float gravity, float height) {
    // Half the vertical acceleration.
    const float b = -5.0f * weapon.gravity_scale * gravity;
    if (!(b < 0.0f)) {
        return 0.0f;
    }
    const std::int32_t shots = std::max(weapon.volley_size, 1);
    float radius = 0.0f;
    for (std::int32_t j = 1; j <= shots; ++j) {
        const std::vector<Vec3> dirs =
            pellet_directions(weapon, muzzle, aim, shot_seed(shots_fired, j));
        if (dirs.size() < 2) {
            continue;
        }
        const auto landing = [&](const Vec3& d) -> std::optional<std::array<float, 2>> {
            const float jz = d.z * speed - 0.032f * b;
            const float disc = jz * jz - 4.0f * b * (muzzle_offset.z - height);
            if (!(disc >= 0.0f)) {
                return std::nullopt;
            }
            const float t = (-jz - std::sqrt(disc)) / (2.0f * b);
            const float reach = t * speed;
            return std::array<float, 2>{muzzle_offset.x + reach * d.x,
                                        muzzle_offset.y + reach * d.y};
        };
        const auto first = landing(dirs[0]);
        if (!first) {
            continue;
        }
        for (std::size_t k = 1; k < dirs.size(); ++k) {
            const auto other = landing(dirs[k]);
            if (!other) {
                continue;
            }
            const float dx = (*other)[0] - (*first)[0];
            const float dy = (*other)[1] - (*first)[1];
            radius = std::max(radius, std::sqrt(dx * dx + dy * dy));
        }
    }
    return radius;
}

namespace {

// One ring round where all the pellets of the next shots land, widened by
// how far apart they fall.
void add_spread_ring(ReticleView& view, const TraceHit& hit, const Tank& tank, const Mat4& m,
                     const Vec3& offset, float speed, float gravity) {
    const ProjectileParams& weapon = *tank.weapon;
    const float r = lob_spread_radius(weapon, m, offset, tank.gun_pitch, tank.shots_fired, speed,
                                      gravity, hit.point.z - tank.position.z);
    view.rings.push_back(ReticleSprite{hit.point, hit.normal, 2.0f * (r + weapon.blast_radius)});
}

}  // namespace

std::optional<ReticleView> compute_reticle(const World& world, const Tank& tank,
                                           const ReticleParams& reticle, ReticleState& state,
                                           std::int64_t time_ms) {
    if (!tank.weapon || tank.destroyed || tank.rounds == 0) {
        return std::nullopt;
    }
    const ProjectileParams& weapon = *tank.weapon;

    const Mat4 m = tank_muzzle_matrix(tank);
    const Vec3 muzzle = mat4_column(m, 3);
    const Vec3 offset = muzzle - tank.position;
    const std::vector<Vec3> dirs =
        pellet_directions(weapon, m, tank.gun_pitch, shot_seed(tank.shots_fired, 1));
    const std::size_t rows = std::min(dirs.size(), kReticleRows);

    const std::int64_t dt = elapsed_ms(time_ms, state.last_time_ms);
    state.last_time_ms = time_ms;

    const MarkTimes marks = mark_times(reticle, weapon);
    const ReticleLook look = reticle_look(weapon, reticle, dirs.size(), marks.lifetime);
    const std::array<float, kReticleMarks> keep = mark_keep(reticle, marks.count, dt);
    const float speed = launch_speed(weapon, tank.gun_pitch, world.gravity);
    const float az = -10.0f * weapon.gravity_scale * world.gravity;

    ReticleView view;
    std::optional<TraceHit> aggregate_hit;
    for (std::size_t c = 0; c < rows; ++c) {
        smooth_row(state, c, Path{offset, dirs[c] * speed, az, look.lobbed ? -0.016f * az : 0.0f},
                   marks, keep);
        SpotSearch found;
        if (look.trace_path) {
            found = search_spot(world, tank, reticle, weapon, state, c, marks.count, marks.lifetime,
                                muzzle, offset);
        }
        if (add_spot_and_ring(view, aggregate_hit, found, look, weapon, c, rows)) {
            add_marks(view, state, c, reticle, look, marks.lifetime, offset, tank.position);
        }
    }

    if (look.aggregate && look.show_ring && aggregate_hit) {
        add_spread_ring(view, *aggregate_hit, tank, m, offset, speed, world.gravity);
    }

    view.image = reticle.image;
    view.spot_image = reticle.spot_image;
    view.ring_image = reticle.ring_image;
    return view;
}

}  // namespace kr::game
