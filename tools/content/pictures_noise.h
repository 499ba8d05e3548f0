#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "content_files.h"

// The pieces the picture generators share: a floating-point canvas, noise
// that repeats over the unit square (so a terrain texture tiles without a
// seam), cellular noise for stones and cracks, and noise over directions for
// the sky. Everything draws its randomness from a seeded Rng, so a rerun
// paints the same pixels.
namespace kr::content::pictures {

inline double clamp01(double x) {
    return std::clamp(x, 0.0, 1.0);
}
inline double mix(double a, double b, double t) {
    return a + (b - a) * t;
}
inline double smoothstep(double a, double b, double x) {
    const double t = clamp01((x - a) / (b - a));
    return t * t * (3.0 - 2.0 * t);
}
// An index on a lattice that repeats every `period` points.
inline int wrap(int i, int period) {
    return ((i % period) + period) % period;
}

struct Rgb {
    double r = 0, g = 0, b = 0;
};
inline Rgb operator+(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Rgb operator*(Rgb a, double s) {
    return {a.r * s, a.g * s, a.b * s};
}
inline Rgb operator*(Rgb a, Rgb b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b};
}
inline Rgb mix(Rgb a, Rgb b, double t) {
    return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)};
}
// A colour written as 0xRRGGBB.
inline Rgb hex(std::uint32_t c) {
    return {((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0};
}

// Channels 0..1, rows top to bottom.
struct Canvas {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<double> px;

    Canvas(int w, int h, int c)
        : width(w), height(h), channels(c), px(std::size_t(w) * h * c, 0.0) {}
    double& at(int x, int y, int c) { return px[(std::size_t(y) * width + x) * channels + c]; }
    double at(int x, int y, int c) const { return px[(std::size_t(y) * width + x) * channels + c]; }
    void set(int x, int y, Rgb v) {
        at(x, y, 0) = v.r;
        at(x, y, 1) = v.g;
        at(x, y, 2) = v.b;
    }
    Rgb rgb(int x, int y) const { return {at(x, y, 0), at(x, y, 1), at(x, y, 2)}; }
    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out(px.size());
        for (std::size_t i = 0; i < px.size(); ++i) {
            out[i] = static_cast<std::uint8_t>(std::lround(clamp01(px[i]) * 255.0));
        }
        return out;
    }
};

inline void save(const std::filesystem::path& path, const Canvas& canvas) {
    write_png(path, canvas.width, canvas.height, canvas.channels, canvas.bytes());
}

// Gradient noise on a lattice that wraps after `period` cells across and
// `period_v` cells down (the same as across when not given); about -0.7..0.7.
class TileNoise {
public:
    TileNoise(std::uint64_t seed, int period, int period_v = 0)
        : period_(period),
          period_v_(period_v > 0 ? period_v : period),
          grad_(std::size_t(period) * (period_v > 0 ? period_v : period)) {
        Rng rng(seed);
        for (auto& g : grad_) {
            const double a = rng.unit() * 2.0 * std::numbers::pi;
            g = {std::cos(a), std::sin(a)};
        }
    }

    // (u, v) in lattice cells.
    double at(double u, double v) const {
        const double fu = std::floor(u);
        const double fv = std::floor(v);
        const int iu = static_cast<int>(fu);
        const int iv = static_cast<int>(fv);
        const double tu = u - fu;
        const double tv = v - fv;
        const auto dot = [&](int du, int dv) {
            const auto& g =
                grad_[std::size_t(wrap(iv + dv, period_v_)) * period_ + wrap(iu + du, period_)];
            return g.first * (tu - du) + g.second * (tv - dv);
        };
        const double su = fade(tu);
        const double sv = fade(tv);
        return mix(mix(dot(0, 0), dot(1, 0), su), mix(dot(0, 1), dot(1, 1), su), sv);
    }

private:
    static double fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

    int period_;
    int period_v_;
    std::vector<std::pair<double, double>> grad_;
};

// Octaves of TileNoise over the unit square, each twice the lattice of the
// one before, so the sum repeats with the square. Result roughly -1..1.
class TileFbm {
public:
    TileFbm(std::uint64_t seed, int base_period, int octaves, double gain = 0.5) : gain_(gain) {
        Rng rng(seed);
        int p = base_period;
        for (int i = 0; i < octaves; ++i, p *= 2) {
            layers_.emplace_back(rng.next(), p);
            periods_.push_back(p);
        }
    }
    double at(double x, double y) const {
        double sum = 0, amp = 1, norm = 0;
        for (std::size_t i = 0; i < layers_.size(); ++i) {
            sum += amp * layers_[i].at(x * periods_[i], y * periods_[i]);
            norm += amp;
            amp *= gain_;
        }
        return sum / norm * 1.6;
    }

private:
    double gain_;
    std::vector<TileNoise> layers_;
    std::vector<int> periods_;
};

// Cellular noise over the unit square with one jittered point a cell,
// wrapping at the edges: the distances to the nearest and second-nearest
// point (in cell units) and the nearest point's cell.
class TileCells {
public:
    struct Hit {
        double f1 = 0;
        double f2 = 0;
        int cell = 0;
    };

    TileCells(std::uint64_t seed, int cells) : n_(cells), points_(std::size_t(cells) * cells) {
        Rng rng(seed);
        for (auto& p : points_) {
            p = {rng.between(0.1, 0.9), rng.between(0.1, 0.9)};
        }
    }

    Hit at(double x, double y) const {
        const double u = x * n_;
        const double v = y * n_;
        const int cu = static_cast<int>(std::floor(u));
        const int cv = static_cast<int>(std::floor(v));
        Hit hit{1e9, 1e9, 0};
        for (int dv = -2; dv <= 2; ++dv) {
            for (int du = -2; du <= 2; ++du) {
                const int iu = cu + du;
                const int iv = cv + dv;
                const int index = wrap(iv, n_) * n_ + wrap(iu, n_);
                const auto& p = points_[std::size_t(index)];
                const double d = std::hypot(iu + p.first - u, iv + p.second - v);
                if (d < hit.f1) {
                    hit.f2 = hit.f1;
                    hit.f1 = d;
                    hit.cell = index;
                } else if (d < hit.f2) {
                    hit.f2 = d;
                }
            }
        }
        return hit;
    }

private:
    int n_;
    std::vector<std::pair<double, double>> points_;
};

// A value for each cell of a TileCells, 0..1, for colouring stones apart.
inline std::vector<double> cell_values(std::uint64_t seed, int count) {
    Rng rng(seed);
    std::vector<double> v(std::size_t(count) * count);
    for (auto& x : v) {
        x = rng.unit();
    }
    return v;
}

// Gradient noise in space (for directions on the sky), about -1..1.
class SpaceNoise {
public:
    explicit SpaceNoise(std::uint64_t seed) {
        Rng rng(seed);
        for (int i = 0; i < 256; ++i) {
            perm_[i] = i;
        }
        for (int i = 255; i > 0; --i) {
            const int j = static_cast<int>(rng.next() % std::uint64_t(i + 1));
            std::swap(perm_[i], perm_[j]);
        }
        for (int i = 0; i < 256; ++i) {
            perm_[256 + i] = perm_[i];
        }
    }

    double at(double x, double y, double z) const {
        const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
        const int X = static_cast<int>(fx) & 255, Y = static_cast<int>(fy) & 255,
                  Z = static_cast<int>(fz) & 255;
        x -= fx;
        y -= fy;
        z -= fz;
        const double u = fade(x), v = fade(y), w = fade(z);
        const int A = perm_[X] + Y, AA = perm_[A] + Z, AB = perm_[A + 1] + Z;
        const int B = perm_[X + 1] + Y, BA = perm_[B] + Z, BB = perm_[B + 1] + Z;
        return mix(
            mix(mix(grad(perm_[AA], x, y, z), grad(perm_[BA], x - 1, y, z), u),
                mix(grad(perm_[AB], x, y - 1, z), grad(perm_[BB], x - 1, y - 1, z), u), v),
            mix(mix(grad(perm_[AA + 1], x, y, z - 1), grad(perm_[BA + 1], x - 1, y, z - 1), u),
                mix(grad(perm_[AB + 1], x, y - 1, z - 1), grad(perm_[BB + 1], x - 1, y - 1, z - 1),
                    u),
                v),
            w);
    }

    // Octaves from frequency `freq`, roughly -1..1.
    double fbm(double x, double y, double z, double freq, int octaves, double gain = 0.5) const {
        double sum = 0, amp = 1, norm = 0;
        for (int i = 0; i < octaves; ++i) {
            // Offsetting each octave keeps the lattices of the octaves from
            // lining up at the origin.
            sum += amp * at(x * freq + 17.3 * i, y * freq - 9.1 * i, z * freq + 4.7 * i);
            norm += amp;
            amp *= gain;
            freq *= 2.0;
        }
        return sum / norm * 1.4;
    }

private:
    static double fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }
    static double grad(int hash, double x, double y, double z) {
        const int h = hash & 15;
        const double u = h < 8 ? x : y;
        const double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
        return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
    }

    int perm_[512]{};
};

}  // namespace kr::content::pictures
