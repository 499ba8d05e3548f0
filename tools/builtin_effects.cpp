/*
 * Builds the explosion, particle and emitter records in memory and writes them as one list to
 * data/effects.ron under the given directory. The literal tables hold their numbers as text, and
 * make, set and number look up fields and check numbers, so a misspelt field or a bad number stops
 * the generator before the file is written. Explosions come first, then each particle followed by
 * its emitter. Notes for the written file are tied to records by index, so their order depends on
 * how many records have been pushed so far.
 */
#include "builtin_data.h"

namespace kr::assets::builtin {

namespace {

// Stops the generator on a rejected text, so callers need no error path. The colour, size and time
// lists come through here because set handles only single texts and numbers.
NumberText number(std::string_view text) {
    auto value = check_number_text(text);
    if (!value) {
        die("not a number: " + std::string(text));
    }
    return *value;
}

// Keeps the order of the texts; an empty list gives an empty vector.
std::vector<NumberText> numbers(std::initializer_list<std::string_view> texts) {
    std::vector<NumberText> out;
    for (const std::string_view text : texts) {
        out.push_back(number(text));
    }
    return out;
}

// The braces evaluate left to right, so the first bad channel is the one reported.
QuadText quad(std::string_view r, std::string_view g, std::string_view b, std::string_view a) {
    return {number(r), number(g), number(b), number(a)};
}

// The two lists only point at their elements, so a row must be brace-initialised in place, as in
// make_effects; a copy that outlived that table would dangle.
struct Particle {
    const char* name;
    const char* gravity;
    const char* inherit;
    const char* lifetime;
    const char* variance;
    std::initializer_list<std::string_view> sizes;
    std::initializer_list<std::string_view> times;
    bool mortar_colours;
};

// No member may be null: emitter() turns each into a string_view unchecked. The last one holds the
// name of a particle record.
struct Emitter {
    const char* name;
    const char* period;
    const char* period_variance;
    const char* velocity;
    const char* velocity_variance;
    const char* particles;
};

ParticleDef particle(const Particle& p) {
    // Only the fields that differ between particles come from the row; the literals here apply to
    // every particle.
    auto record = make<ParticleDef>({
        {"name", p.name},
        {"texture", "models/effects/smoke.png"},
        {"drag_coefficient", "1"},
        {"gravity_coefficient", p.gravity},
        {"inherit_velocity", p.inherit},
        {"constant_acceleration", "0"},
        {"lifetime_ms", p.lifetime},
        {"lifetime_variance_ms", p.variance},
        {"inverse_alpha", "1"},
        {"spin_random_min", "-90"},
        {"spin_random_max", "500"},
    });
    // Both ramps have four colours, as many as the sizes and times in each table row. The mortar's
    // alpha falls from the start (0.9, 0.7, 0.35, 0), while the other ramp holds 1.0 for two
    // entries before dropping to 0.4 and 0.
    if (p.mortar_colours) {
        record.colors = {
            quad("0.85", "0.7", "0.5", "0.9"),
            quad("0.62", "0.58", "0.54", "0.7"),
            quad("0.5", "0.48", "0.46", "0.35"),
            quad("0", "0", "0", "0"),
        };
    } else {
        record.colors = {
            quad("0.56", "0.36", "0.26", "1.0"),
            quad("0.56", "0.36", "0.26", "1.0"),
            quad("0.36", "0.21", "0.21", "0.4"),
            quad("0", "0", "0", "0"),
        };
    }
    record.sizes = numbers(p.sizes);
    record.times = numbers(p.times);
    return record;
}

// The polar angle is pinned at 90 for every emitter by giving theta the same minimum and maximum.
EmitterDef emitter(const Emitter& e) {
    return make<EmitterDef>({
        {"name", e.name},
        {"ejection_period_ms", e.period},
        {"period_variance_ms", e.period_variance},
        {"ejection_velocity", e.velocity},
        {"velocity_variance", e.velocity_variance},
        {"ejection_offset", "0"},
        {"theta_min", "90"},
        {"theta_max", "90"},
        {"phi_reference_vel", "0"},
        {"phi_variance", "360"},
        {"override_advances", "0"},
        {"particles", e.particles},
    });
}

}  // namespace

// --- data/effects.ron -------------------------------------------------------

void make_effects(const std::filesystem::path& dir) {
    std::vector<Def> defs;
    DefListLayout layout;
    layout.header = {
        "Visual effects: explosions, particles and particle emitters.",
        "See kr_assets::data::defs for the fields.",
    };
    // Call this just before pushing the record it describes: the note goes to the slot that record
    // will take. With 13 records pushed, elements grows to 14 and the note lands at index 13,
    // leaving new slots between without comments.
    const auto comment_next = [&](std::vector<std::string> lines) {
        layout.elements.resize(defs.size() + 1);
        layout.elements[defs.size()].comments = std::move(lines);
    };

    // A null member means the field is left unset in the record. Rows with a parent use this and
    // give little more than their resource.
    struct Explosion {
        const char* name;
        const char* parent;
        const char* start_size;
        const char* end_size;
        const char* duration_ms;
        const char* resource;
        const char* sound;
    };
    // Each parent named here is an earlier row of the table.
    const Explosion explosions[] = {
        {"DefaultExplosion", nullptr, "0.05", "0.8", "200", "models/effects/tankexplosion02.png",
         "DefaultBoom"},
        {"DefaultTankExplosion", nullptr, "0.05", "2", "1600",
         "models/effects/defaultexplosion.dts", "TankBoom"},
        {"DefaultOwnTankExplosion", nullptr, "0.05", "2", "1600",
         "models/effects/defaultexplosion.dts", "OwnTankBoom"},
        {"SpeedyExplosion", "DefaultExplosion", nullptr, nullptr, nullptr,
         "models/effects/tankexplosion02.png", nullptr},
        {"SpeedyTankExplosion", "DefaultTankExplosion", nullptr, nullptr, nullptr,
         "models/effects/defaultexplosion.dts", nullptr},
        {"SpeedyOwnTankExplosion", "DefaultOwnTankExplosion", nullptr, nullptr, nullptr,
         "models/effects/defaultexplosion.dts", nullptr},
        {"bounceExplosion", nullptr, "0.05", "2.15", "800", "models/effects/bounceexplosion.dts",
         "DefaultBoom"},
        {"BounceTankExplosion", nullptr, "0.05", "2", "800", "models/effects/bounceexplosion.dts",
         "TankBoom"},
        {"BounceOwnTankExplosion", nullptr, "0.05", "2", "800",
         "models/effects/bounceexplosion.dts", "OwnTankBoom"},
        {"BounceBump", nullptr, "0.05", "1.35", "200", "models/effects/bouncebump.png",
         "BounceBounce"},
        {"RockExplosion", nullptr, "0.05", "20.5", "300", "models/volcano/volcanoexplosion.png",
         "RockBoom"},
        {"RockBump", nullptr, "0.05", "10.15", "200", "models/volcano/volcanobump.png",
         "RockBounce"},
        {"SplashExplosion", nullptr, "0.05", "2", "800", "models/effects/areaexplosion.dts",
         "SplashBoom"},
        {"MortarExplosion", nullptr, "0.05", "41", "550", "models/volcano/volcanoexplosion.png",
         "MortarBoom"},
        {"ScatterExplosion", nullptr, "0.05", "0.5", "160", "models/effects/tankexplosion02.png",
         "ScatterBoom"},
        {"ScatterTankExplosion", nullptr, "0.05", "1.1", "200",
         "models/effects/tankexplosion02.png", "ScatterBoom"},
    };
    for (const Explosion& e : explosions) {
        // Compared as a string_view because == on two char pointers would compare addresses, not
        // letters.
        if (std::string_view(e.name) == "MortarExplosion") {
            comment_next({
                "The mortar's blast: the volcano's fireball, wider than the",
                "Splash explosion; the scatter shot's pellets: small puffs.",
            });
        }
        ExplosionDef record;
        set(record, "name", e.name);
        // Every pair deduces to two const char pointers, which lets the braces form one list to
        // loop over.
        for (const auto& [field, value] : {
                 std::pair{"parent", e.parent},
                 std::pair{"start_size", e.start_size},
                 std::pair{"end_size", e.end_size},
                 std::pair{"duration_ms", e.duration_ms},
                 std::pair{"resource", e.resource},
                 std::pair{"sound", e.sound},
             }) {
            // Skipping null keeps the field unset and avoids building a string_view from a null
            // pointer. SpeedyExplosion, for one, ends up with just name, parent and resource.
            if (value) {
                set(record, field, value);
            }
        }
        defs.push_back(std::move(record));
    }

    const Particle particles[] = {
        {"Rocket",
         "-0.2",
         "0.3",
         "2000",
         "500",
         {"0.35", "0.85", "1.95", "2.95"},
         {"0", "0.2", "0.5", "1"},
         false},
        {"MortarSmoke",
         "-0.15",
         "0.1",
         "1500",
         "300",
         {"0.45", "1.1", "1.9", "2.7"},
         {"0", "0.15", "0.5", "1"},
         true},
        {"Rocksmoke",
         "-0.2",
         "0.3",
         "1200",
         "500",
         {"1.75", "2.55", "3.65", "4.95"},
         {"0", "0.2", "0.5", "1"},
         false},
        {"Smoke",
         "-0.2",
         "0.3",
         "2000",
         "500",
         {"0.52", "1.25", "1.75", "2.95"},
         {"0", "0.2", "0.5", "1"},
         false},
    };
    // Row i belongs to row i of the particle table, so a new particle needs its emitter at the
    // same position.
    const Emitter emitters[] = {
        {"RocketEmitter", "28", "27", "1.5", "0.5", "Rocket"},
        {"MortarSmokeEmitter", "14", "6", "1", "0.4", "MortarSmoke"},
        {"RocksmokeEmitter", "60", "27", "1.5", "0.5", "Rocksmoke"},
        {"SmokeEmitter", "73", "50", "1.5", "0.5", "Smoke"},
    };
    for (std::size_t i = 0; i < std::size(particles); ++i) {
        // Checked before the particle is pushed, so the note sits above the particle and not above
        // its emitter.
        if (std::string_view(particles[i].name) == "MortarSmoke") {
            comment_next({
                "The mortar rocket's trail: a denser, lighter, quicker smoke",
                "than RocketEmitter's, so its arc reads as one streak.",
            });
        }
        defs.push_back(particle(particles[i]));
        defs.push_back(emitter(emitters[i]));
    }

    // Creates the data directory if needed and ends the program if the list cannot be turned into
    // text or written.
    write_file(dir / "data/effects.ron", defs, layout);
}

}  // namespace kr::assets::builtin
