// Writes the sky pictures: the five box faces of the moon sky (stars and a
// faint galaxy) and of the dark-cortex sky (a red nebula with veins), their
// material lists, and the sky sprites: the earth, the sun, an eclipse, a
// halloween moon and a halloween cloud.
//
// The faces are painted from directions, not from flat noise: each texel is
// turned into the direction the sky box shows it in, so the five faces meet
// at their edges without a seam, and a star near an edge lands on both faces.
//
//   pictures_sky <builtin folder>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "pictures_noise.h"

namespace {

using namespace kr::content;
using namespace kr::content::pictures;

constexpr int kFace = 512;
constexpr int kSprite = 512;
constexpr double kPi = std::numbers::pi;

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 normalize(Vec3 a) {
    return a * (1.0 / std::sqrt(dot(a, a)));
}

// The box the renderer draws: walls 0 to 3 run from corner A to corner B of
// the middle ring, row 0 at the top (z = +1); the top face has u along +x
// and v along -y.
struct Wall {
    Vec3 a, b, normal;
};
constexpr std::array<Wall, 4> kWalls = {{
    {{-1, 1, 0}, {1, 1, 0}, {0, 1, 0}},
    {{1, 1, 0}, {1, -1, 0}, {1, 0, 0}},
    {{1, -1, 0}, {-1, -1, 0}, {0, -1, 0}},
    {{-1, -1, 0}, {-1, 1, 0}, {-1, 0, 0}},
}};

Vec3 face_point(int face, double u, double v) {
    if (face < 4) {
        const Wall& w = kWalls[std::size_t(face)];
        return w.a + (w.b - w.a) * u + Vec3{0, 0, 1.0 - 2.0 * v};
    }
    return {-1.0 + 2.0 * u, 1.0 - 2.0 * v, 1.0};
}

// Where a direction meets a face, in texels; false when it points away.
bool face_texel(int face, Vec3 d, double& px, double& py) {
    const Vec3 n = face < 4 ? kWalls[std::size_t(face)].normal : Vec3{0, 0, 1};
    const double t = dot(d, n);
    if (t < 0.3) {
        return false;
    }
    const Vec3 p = d * (1.0 / t);
    double u = 0, v = 0;
    if (face < 4) {
        const Wall& w = kWalls[std::size_t(face)];
        u = dot(p - w.a, w.b - w.a) / 4.0;
        v = (1.0 - p.z) / 2.0;
    } else {
        u = (p.x + 1.0) / 2.0;
        v = (1.0 - p.y) / 2.0;
    }
    px = u * kFace - 0.5;
    py = v * kFace - 0.5;
    return true;
}

using SkyColour = std::function<Rgb(Vec3)>;

std::array<Canvas, 5> paint_faces(const SkyColour& colour) {
    std::array<Canvas, 5> faces = {Canvas(kFace, kFace, 3), Canvas(kFace, kFace, 3),
                                   Canvas(kFace, kFace, 3), Canvas(kFace, kFace, 3),
                                   Canvas(kFace, kFace, 3)};
    for (int f = 0; f < 5; ++f) {
        for (int y = 0; y < kFace; ++y) {
            for (int x = 0; x < kFace; ++x) {
                const Vec3 d = normalize(face_point(f, (x + 0.5) / kFace, (y + 0.5) / kFace));
                faces[std::size_t(f)].set(x, y, colour(d));
            }
        }
    }
    return faces;
}

struct StarField {
    int count = 0;
    double brightness = 1.0;
    Rgb warm = hex(0xFFD9B0);
    Rgb cool = hex(0xB8CCFF);
    // Makes some directions likelier than others (a galaxy's band); 1 = even.
    std::function<double(Vec3)> density = [](Vec3) { return 1.0; };
};

// Adds stars as small round spots, each splatted on every face it falls on.
void add_stars(std::array<Canvas, 5>& faces, std::uint64_t seed, const StarField& field) {
    Rng rng(seed);
    for (int placed = 0; placed < field.count;) {
        const double z = rng.between(-1.0, 1.0);
        const double a = rng.unit() * 2.0 * kPi;
        const double s = std::sqrt(1.0 - z * z);
        const Vec3 d{s * std::cos(a), s * std::sin(a), z};
        const double keep = rng.unit();
        const double m = rng.unit();
        const double temperature = rng.unit();
        if (keep > field.density(d)) {
            continue;
        }
        ++placed;
        // Many faint stars, a few bright ones.
        const double b = (0.10 + 0.9 * std::pow(m, 9.0)) * field.brightness;
        const double sigma = 0.45 + 0.9 * std::pow(m, 9.0);
        const Rgb tint = temperature < 0.5 ? mix(field.warm, Rgb{1, 1, 1}, temperature * 2.0)
                                           : mix(Rgb{1, 1, 1}, field.cool, temperature * 2.0 - 1.0);
        const int reach = static_cast<int>(std::ceil(sigma * 3.0));
        for (int f = 0; f < 5; ++f) {
            double cx = 0, cy = 0;
            if (!face_texel(f, d, cx, cy)) {
                continue;
            }
            Canvas& face = faces[std::size_t(f)];
            for (int y = int(std::floor(cy)) - reach; y <= int(std::ceil(cy)) + reach; ++y) {
                for (int x = int(std::floor(cx)) - reach; x <= int(std::ceil(cx)) + reach; ++x) {
                    if (x < 0 || y < 0 || x >= kFace || y >= kFace) {
                        continue;
                    }
                    const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                    const double w = b * std::exp(-r2 / (2.0 * sigma * sigma));
                    face.set(x, y, face.rgb(x, y) + tint * w);
                }
            }
        }
    }
}

void save_faces(const std::filesystem::path& dir, const std::string& name,
                const std::array<Canvas, 5>& faces) {
    std::string list;
    for (int f = 0; f < 5; ++f) {
        char file[64];
        std::snprintf(file, sizeof file, "%s%02d.png", name.c_str(), f + 1);
        save(dir / file, faces[std::size_t(f)]);
        list += file;
        list += "\r\n";
    }
    write_file(dir / (name + ".dml"), list);
}

// The moon's sky: black, a faint band of galaxy with dark dust lanes, and
// stars, more of them along the band.
void moon_sky(const std::filesystem::path& dir) {
    const Vec3 pole = normalize({0.35, -0.45, 0.82});
    SpaceNoise glow(1101);
    SpaceNoise lanes(1102);
    const auto latitude = [&](Vec3 d) { return std::asin(std::clamp(dot(d, pole), -1.0, 1.0)); };
    const auto band = [&](Vec3 d) { return std::exp(-std::pow(latitude(d) / 0.24, 2.0)); };
    auto faces = paint_faces([&](Vec3 d) {
        const double b = band(d);
        const double cloud = 0.55 + 0.45 * glow.fbm(d.x, d.y, d.z, 2.5, 6);
        const double dust = smoothstep(0.05, 0.45, lanes.fbm(d.x, d.y, d.z, 4.0, 5)) *
                            std::exp(-std::pow(latitude(d) / 0.08, 2.0));
        const double light = b * cloud * (1.0 - 0.85 * dust);
        return hex(0x030406) + hex(0x2C2A33) * light + hex(0x1A1C26) * (b * b * cloud * 0.6);
    });
    StarField even;
    even.count = 5200;
    add_stars(faces, 1103, even);
    StarField crowded;
    crowded.count = 3500;
    crowded.brightness = 0.55;
    crowded.density = [&](Vec3 d) { return band(d); };
    add_stars(faces, 1104, crowded);
    save_faces(dir, "moon", faces);
}

// A dark sky behind a red nebula: emission clouds bent by a second noise,
// bright veins where a ridged noise peaks, dark dust across it, and a few
// dim reddened stars.
void darkcortex_sky(const std::filesystem::path& dir) {
    SpaceNoise warp(1201);
    SpaceNoise cloud(1202);
    SpaceNoise vein(1203);
    SpaceNoise dust(1204);
    auto faces = paint_faces([&](Vec3 d) {
        const Vec3 w{warp.fbm(d.x, d.y, d.z, 1.2, 4), warp.fbm(d.y, d.z, d.x, 1.2, 4),
                     warp.fbm(d.z, d.x, d.y, 1.2, 4)};
        const Vec3 q = d + w * 0.6;
        const double c = cloud.fbm(q.x, q.y, q.z, 1.4, 6);
        const double glow = smoothstep(-0.35, 0.7, c);
        const double ridge = 1.0 - std::abs(vein.fbm(q.x, q.y, q.z, 2.2, 5));
        const double strand = std::pow(ridge, 10.0) * smoothstep(-0.2, 0.4, c);
        const double shade = 1.0 - 0.8 * smoothstep(0.0, 0.55, dust.fbm(q.x, q.y, q.z, 3.0, 5));
        Rgb col = hex(0x050208);
        col = col + mix(hex(0x3A0A16), hex(0x52164A), smoothstep(-0.3, 0.5, w.x)) * (glow * 0.9);
        col = col + hex(0xC24A2A) * (std::pow(smoothstep(0.45, 0.95, c), 2.0) * 0.6);
        col = col + hex(0xE0703A) * (strand * 0.75);
        return col * shade;
    });
    StarField stars;
    stars.count = 2600;
    stars.brightness = 0.8;
    stars.warm = hex(0xFFB090);
    stars.cool = hex(0xE0C8FF);
    add_stars(faces, 1205, stars);
    save_faces(dir, "darkcortex", faces);
}

// Sprite coordinates: x right and y up, -1..1 across the picture.
template <typename F>
Canvas paint_sprite(F&& f) {
    Canvas c(kSprite, kSprite, 4);
    for (int y = 0; y < kSprite; ++y) {
        for (int x = 0; x < kSprite; ++x) {
            const double sx = (x + 0.5) / kSprite * 2.0 - 1.0;
            const double sy = 1.0 - (y + 0.5) / kSprite * 2.0;
            double alpha = 0;
            const Rgb col = f(sx, sy, alpha);
            c.set(x, y, col);
            c.at(x, y, 3) = clamp01(alpha);
        }
    }
    return c;
}

// Coverage of a disc of radius r at distance d, smoothed over about a texel.
double disc(double d, double r) {
    const double texel = 2.0 / kSprite;
    return clamp01((r - d) / (1.5 * texel) + 0.5);
}

// The earth seen from the moon: oceans, land, ice caps and clouds, lit from
// the left, with a thin blue rim of atmosphere.
Canvas earth() {
    SpaceNoise land(1301);
    SpaceNoise clouds(1302);
    SpaceNoise dry(1303);
    const double R = 0.8;
    const Vec3 sun = normalize({-0.75, 0.25, 0.6});
    return paint_sprite([&](double x, double y, double& alpha) {
        const double r = std::hypot(x, y);
        const double cover = disc(r, R);
        Rgb col{0, 0, 0};
        if (r < R + 0.01) {
            const double nx = std::min(x / R, 1.0), ny = std::min(y / R, 1.0);
            const Vec3 n = normalize({nx, ny, std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny))});
            // Turn the globe a little so the pole is not at the picture's top.
            const Vec3 g{n.x * 0.94 + n.z * 0.34, n.y, -n.x * 0.34 + n.z * 0.94};
            const double h = land.fbm(g.x, g.y, g.z, 1.6, 6);
            const double a = dry.fbm(g.x, g.y, g.z, 2.5, 4);
            Rgb surface = mix(hex(0x0E2C5E), hex(0x23569A), clamp01(0.5 + h));
            if (h > 0.12) {
                surface = mix(hex(0x3F6A2A), hex(0xA88B5A), smoothstep(-0.1, 0.5, a));
            }
            if (std::abs(g.y) > 0.86 + 0.05 * a) {
                surface = hex(0xEEF2F6);
            }
            const double cl = smoothstep(0.05, 0.55, clouds.fbm(g.x * 1.3, g.y * 2.2, g.z, 2.0, 6));
            surface = mix(surface, hex(0xF4F6F8), cl * 0.9);
            const double lit = std::max(0.0, dot(n, sun));
            const double rim = std::pow(1.0 - n.z, 3.0);
            col = surface * (0.03 + 0.97 * std::pow(lit, 0.8)) +
                  hex(0x6FA8FF) * (rim * 0.7 * smoothstep(-0.2, 0.3, dot(n, sun)));
        }
        // The atmosphere's glow just outside the disc, on the lit side.
        const double halo = std::exp(-std::max(0.0, r - R) / 0.025) *
                            smoothstep(-0.4, 0.6, dot(normalize({x, y, 0.0001}), sun)) * 0.6;
        alpha = cover + (1.0 - cover) * halo;
        if (alpha > 0) {
            col = (col * cover + hex(0x7FB4FF) * ((1.0 - cover) * halo)) * (1.0 / alpha);
        }
        return col;
    });
}

// The sun: a white core with a darkened limb, a yellow glow and faint rays,
// all fading out well inside the picture.
Canvas sun() {
    TileNoise rays(1401, 48);
    return paint_sprite([&](double x, double y, double& alpha) {
        const double r = std::hypot(x, y);
        const double R = 0.16;
        const double theta = std::atan2(y, x) / (2.0 * kPi) + 0.5;
        const double ray = 0.6 + 0.8 * std::max(0.0, rays.at(theta * 48.0, r * 3.0));
        const double core = disc(r, R);
        const double glow =
            (0.85 * std::exp(-(r - R) / 0.05) + 0.35 * std::exp(-(r - R) / 0.22) * ray) *
            (1.0 - smoothstep(0.7, 0.98, r));
        const double limb = std::sqrt(std::max(0.0, 1.0 - (r / R) * (r / R)));
        const Rgb centre = mix(hex(0xFFE8B0), hex(0xFFFFFF), limb);
        alpha = core + (1.0 - core) * std::min(1.0, glow);
        if (alpha <= 0) {
            return Rgb{};
        }
        const Rgb outer = mix(hex(0xFFD27A), hex(0xFFF4D8), clamp01(std::exp(-(r - R) / 0.08)));
        return (centre * core + outer * ((1.0 - core) * std::min(1.0, glow))) * (1.0 / alpha);
    });
}

// A total eclipse: the black moon, a bright ring at its edge, a pearly
// corona of uneven streamers and a few pink prominences.
Canvas eclipse() {
    TileNoise streamers(1501, 24);
    TileNoise fine(1502, 96);
    TileNoise flares(1503, 40);
    return paint_sprite([&](double x, double y, double& alpha) {
        const double r = std::hypot(x, y);
        const double R = 0.3;
        const double theta = std::atan2(y, x) / (2.0 * kPi) + 0.5;
        const double reach = 0.07 + 0.12 * std::max(0.0, 0.5 + streamers.at(theta * 24.0, 0.5)) +
                             0.03 * fine.at(theta * 96.0, 0.5);
        const double out = std::max(0.0, r - R);
        const double corona =
            (0.9 * std::exp(-out / std::max(0.02, reach)) + 0.6 * std::exp(-out / 0.012)) *
            (1.0 - smoothstep(0.75, 0.98, r));
        const double prominence = std::max(0.0, flares.at(theta * 40.0, 0.2) - 0.35) * 3.0 *
                                  std::exp(-out / 0.012) * (r > R ? 1.0 : 0.0);
        const double moon = disc(r, R);
        const double light = std::min(1.0, corona + prominence);
        alpha = moon + (1.0 - moon) * light;
        if (alpha <= 0) {
            return Rgb{};
        }
        const Rgb glow = mix(mix(hex(0xC8D4F0), hex(0xFFFFFF), std::exp(-out / 0.02)),
                             hex(0xFF6A8A), clamp01(prominence));
        return glow * ((1.0 - moon) * light / alpha) + hex(0x020203) * (moon / alpha);
    });
}

// A large full moon in orange and old gold, with darker seas and a few
// craters, and a soft warm glow around it.
Canvas halloween_moon() {
    SpaceNoise seas(1601);
    SpaceNoise grain(1602);
    Rng crater_rng(1603);
    std::vector<std::pair<Vec3, double>> craters;
    for (int i = 0; i < 40; ++i) {
        const double z = crater_rng.between(0.1, 1.0);
        const double a = crater_rng.unit() * 2.0 * kPi;
        const double s = std::sqrt(1.0 - z * z);
        craters.emplace_back(Vec3{s * std::cos(a), s * std::sin(a), z},
                             crater_rng.between(0.02, 0.09));
    }
    const double R = 0.78;
    return paint_sprite([&](double x, double y, double& alpha) {
        const double r = std::hypot(x, y);
        const double cover = disc(r, R);
        Rgb col{};
        if (r < R + 0.01) {
            const double nx = std::min(x / R, 1.0), ny = std::min(y / R, 1.0);
            const Vec3 n = normalize({nx, ny, std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny))});
            const double sea = smoothstep(0.05, 0.4, seas.fbm(n.x, n.y, n.z, 1.3, 5));
            Rgb surface = mix(hex(0xF6CF7A), hex(0xB5642A), sea * 0.75);
            surface = surface * (1.0 + 0.08 * grain.fbm(n.x, n.y, n.z, 9.0, 3));
            for (const auto& [c, size] : craters) {
                const double d = std::acos(std::clamp(dot(n, c), -1.0, 1.0)) / size;
                if (d < 1.3) {
                    const double ring = std::exp(-std::pow((d - 1.0) / 0.15, 2.0));
                    surface = surface * (1.0 - 0.18 * (d < 1.0 ? 1.0 - d * d : 0.0) + 0.12 * ring);
                }
            }
            // A full moon looks flat; a little darkening at the limb keeps it round.
            col = surface * (0.75 + 0.25 * std::pow(n.z, 0.5));
        }
        const double glow =
            0.45 * std::exp(-std::max(0.0, r - R) / 0.07) * (1.0 - smoothstep(0.9, 0.99, r));
        alpha = cover + (1.0 - cover) * glow;
        if (alpha <= 0) {
            return Rgb{};
        }
        return (col * cover + hex(0xFFB050) * ((1.0 - cover) * glow)) * (1.0 / alpha);
    });
}

// A ragged dark cloud, wider than tall, its upper edges caught by moonlight;
// it thins out to nothing before the picture's border.
Canvas halloween_cloud() {
    SpaceNoise shape(1701);
    SpaceNoise wisps(1702);
    const auto density = [&](double x, double y) {
        const double env = 1.0 - std::pow(x / 0.92, 2.0) - std::pow((y + 0.05) / 0.45, 2.0);
        // Billows along the top, torn streaks drawn out sideways below.
        const double billow = shape.fbm(x, y * 1.8, 0.3, 2.2, 6);
        const double streak = wisps.fbm(x * 1.5, y * 9.0, 1.7, 1.0, 5);
        const double n = billow * 0.8 + streak * 0.5 * smoothstep(0.1, -0.3, y);
        return smoothstep(0.0, 0.55, env * 0.9 + n - 0.05) * smoothstep(-0.05, 0.25, env);
    };
    return paint_sprite([&](double x, double y, double& alpha) {
        const double d = density(x, y);
        const double above = density(x, y + 0.03);
        // Where the cloud thins upward its edge faces the moon.
        const double rim = clamp01((d - above) * 4.0);
        const double body = clamp01(0.5 + wisps.fbm(x * 2.0, y * 3.0, 2.1, 2.0, 5));
        alpha = std::pow(d, 1.2) * (0.78 + 0.2 * body);
        return mix(mix(hex(0x110E15), hex(0x3A3040), body), hex(0x9C8C9C), rim * 0.8);
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pictures_sky <builtin folder>\n");
        return 2;
    }
    const std::filesystem::path sky = std::filesystem::path(argv[1]) / "sky";
    try {
        moon_sky(sky);
        darkcortex_sky(sky);
        save(sky / "moon_earth.png", earth());
        save(sky / "moon_sun.png", sun());
        save(sky / "eclipse.png", eclipse());
        save(sky / "halloween_moon.png", halloween_moon());
        save(sky / "halloween_cloud.png", halloween_cloud());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pictures_sky: %s\n", e.what());
        return 1;
    }
    return 0;
}
