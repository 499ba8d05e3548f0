/*
 * Builds the steel grain as a chain of whole-image passes: raw rows from hashes, a vertical blur,
 * a rescale to fixed brightness and contrast, then a clamp. Every random-looking value is a hash
 * of row, column and a key, so no generator state is carried between pixels. The last function
 * keeps the finished image for all later callers.
 */
#include "menu/steel_texture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kr::menu {

namespace {

constexpr std::uint32_t kPhi = 0x9E3779B9u;
// Different keys are mixed into the same row or column number so that tone, streak, grain and
// noise do not repeat one another.
constexpr std::uint32_t kToneKey = 0x62F5A60Du;
constexpr std::uint32_t kStreakKey = 0x869A8A08u;
constexpr std::uint32_t kGrainKey = 0xE4A895B3u;
constexpr std::uint32_t kOctaveKey = 0x85EBCA6Bu;
// About 1.5% of rows lie above this and 1.2% below the next, roughly 8 bright and 6 dark scratches
// in 512 rows.
constexpr float kBrightAbove = 0.985f;
constexpr float kDarkBelow = 0.012f;

struct Octave {
    int period;
    float weight;
};
// Each period must divide kSteelSize or the pattern would break at the seam. The weights add up to
// 1, which keeps the noise within 0 to 1.
constexpr Octave kOctaves[] = {{256, 0.45f}, {64, 0.30f}, {16, 0.17f}, {4, 0.08f}};

constexpr std::size_t kCount = std::size_t{kSteelSize} * kSteelSize;

std::uint32_t row_hash(int y) {
    return static_cast<std::uint32_t>(y) * kPhi;
}

}  // namespace

std::uint32_t lowbias32(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

float steel_unit(std::uint32_t x) {
    // 24 bits fit a float exactly; converting all 32 could round up to 1.0.
    return static_cast<float>(lowbias32(x) >> 8) * 0x1p-24f;
}

float steel_streak(int y) {
    const float r = steel_unit(row_hash(y) ^ kStreakKey);
    if (r > kBrightAbove)
        return 0.5f;
    if (r < kDarkBelow)
        return -0.5f;
    return 0.0f;
}

float steel_fbm(std::uint32_t rh, int x) {
    float fbm = 0.0f;
    std::uint32_t key = 0;
    for (const Octave& octave : kOctaves) {
        key += kOctaveKey;  // k x 0x85EBCA6B for k = 1..4
        const float u = static_cast<float>(x) / static_cast<float>(octave.period);
        const float fi = std::floor(u);
        const float f = u - fi;
        const int i = static_cast<int>(fi);
        const int n = kSteelSize / octave.period;
        // Wraps the lattice: at x = 511 with period 64, i is 7 and its right neighbour 8 becomes
        // cell 0, the one column 0 starts from. Adding `n` also brings negative cells into range.
        const auto cell = [n](int c) { return static_cast<std::uint32_t>(((c % n) + n) % n); };
        const float a = steel_unit(lowbias32(cell(i) ^ key) ^ rh);
        const float b = steel_unit(lowbias32(cell(i + 1) ^ key) ^ rh);
        // The smooth step is flat at both ends, so neighbouring cells join without a kink.
        fbm += octave.weight * (a + (b - a) * (f * f * (3.0f - 2.0f * f)));
    }
    return fbm;
}

std::vector<float> steel_rows() {
    std::vector<float> values(kCount);
    for (int y = 0; y < kSteelSize; ++y) {
        const std::uint32_t rh = row_hash(y);
        const float tone = steel_unit(rh ^ kToneKey);
        // Tone and streak are fixed per row, which draws them as lines across the full width.
        const float streak = steel_streak(y);
        const std::uint32_t seed = lowbias32(static_cast<std::uint32_t>(y) ^ kGrainKey);
        float* row = values.data() + std::size_t{kSteelSize} * static_cast<std::size_t>(y);
        for (int x = 0; x < kSteelSize; ++x) {
            const float fbm = steel_fbm(rh, x);
            const float grain = steel_unit((static_cast<std::uint32_t>(x) * kPhi) ^ seed);
            // The noise varies a scratch's strength along its row: a bright one adds between 0.3
            // and 0.5.
            row[x] = 0.2f * grain + 0.5f * fbm + 0.3f * tone + (0.4f * fbm + 0.6f) * streak;
        }
    }
    return values;
}

std::vector<float> blur_steel_rows(const std::vector<float>& rows) {
    std::vector<float> blurred(kCount);
    const auto at = [&rows](int y, int x) {
        // Adding kSteelSize first turns row -1 into 511, where a plain remainder would stay
        // negative.
        const int wrapped = (y + kSteelSize) % kSteelSize;
        return rows[std::size_t{kSteelSize} * static_cast<std::size_t>(wrapped) +
                    static_cast<std::size_t>(x)];
    };
    for (int y = 0; y < kSteelSize; ++y) {
        for (int x = 0; x < kSteelSize; ++x) {
            blurred[std::size_t{kSteelSize} * static_cast<std::size_t>(y) +
                    static_cast<std::size_t>(x)] =
                0.25f * at(y + 1, x) + 0.5f * at(y, x) + 0.25f * at(y - 1, x);
        }
    }
    return blurred;
}

std::vector<float> normalise_steel(const std::vector<float>& blurred) {
    // The sums run in double so the mean does not drift over 262,144 terms.
    double sum = 0.0;
    for (float w : blurred)
        sum += w;
    const double mean = sum / static_cast<double>(blurred.size());
    double squares = 0.0;
    for (float w : blurred)
        squares += (w - mean) * (w - mean);
    // The floor keeps a completely flat image from dividing by zero.
    const double deviation =
        std::max(std::sqrt(squares / static_cast<double>(blurred.size())), 0.0001);
    std::vector<float> out(blurred.size());
    for (std::size_t i = 0; i < blurred.size(); ++i) {
        out[i] = static_cast<float>((blurred[i] - mean) / deviation * 0.055 + 0.88);
    }
    return out;
}

std::vector<float> make_steel_texture() {
    std::vector<float> values = normalise_steel(blur_steel_rows(steel_rows()));
    // Values more than about 2.2 deviations above the mean are cut to white, since 0.12 / 0.055 is
    // 2.18.
    for (float& v : values)
        v = std::clamp(v, 0.0f, 1.0f);
    return values;
}

const std::vector<float>& steel_pixels() {
    static const std::vector<float> pixels = make_steel_texture();
    return pixels;
}

}  // namespace kr::menu
