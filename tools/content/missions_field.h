#pragma once

#include <vector>

#include "content_files.h"

// The ground of a built-in mission as the generator shapes it: a height field
// over one terrain block, the wrapping noise that raises it, and the steps that
// wear it down and level it. The block is 128 × 128 squares of 8 m centred on
// the origin (the renderer and the world both centre the block), and it
// repeats beyond its edges, so the noise that shapes it wraps with the block.
namespace kr::content::missions {

constexpr int kShift = 7;
constexpr int kSide = 1 << kShift;  // squares along an edge
constexpr double kSquare = 8.0;     // metres a square
constexpr double kOrigin = -0.5 * kSide * kSquare;

// The world position of a cell's corner along either axis, and the nearest
// cell to a world position.
double world_of_cell(int i);
int cell_of_world(double w);

// Heights in metres, a value a cell, row by row; reads and writes wrap with
// the block.
struct Field {
    std::vector<double> h = std::vector<double>(kSide * kSide, 100.0);

    double& at(int x, int y);
    double at(int x, int y) const;
    // Bilinear height at a world position.
    double height(double wx, double wy) const;
    // Height difference to the neighbours, metres per square.
    double slope(int x, int y) const;
};

// Value noise on a wrapping lattice of `period` points along each edge, so
// that it repeats with the terrain block.
class WrapNoise {
public:
    WrapNoise(Rng& rng, int period);
    // u, v in cells of the terrain block.
    double at(double u, double v) const;

private:
    double lattice(int x, int y) const;
    int period_;
    std::vector<double> values_;
};

// Several octaves of wrapping noise, in about -1..1.
class Fbm {
public:
    Fbm(Rng& rng, int first_period, int octaves);
    double at(double u, double v, bool ridged = false) const;

private:
    std::vector<WrapNoise> layers_;
};

// Material moves downhill where a step is steeper than `talus` metres, so
// hills settle into rounded shoulders instead of noise spikes.
void erode(Field& f, int iterations, double talus);
// Blends each height towards the mean of its four neighbours.
void smooth(Field& f, double amount);

// 1 inside the square play area, falling to 0 over `fall` metres outside it.
double area_mask(double wx, double wy, double half, double fall);

// Levels the ground round a site (a spawn point, a pad, a power-up) so that
// a tank stands level there: full inside `radius`, blending out over as much
// again.
void flatten_site(Field& f, double wx, double wy, double radius);

}  // namespace kr::content::missions
