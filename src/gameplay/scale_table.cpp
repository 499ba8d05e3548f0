/*
 * Turns tank scales into rows of text by handing scale_rows a generator that yields one row per
 * call and nullopt after the last. The default table takes the same path with every factor 1, so
 * both kinds of table are formatted alike.
 */
#include "gameplay/scale_table.h"

#include <algorithm>
#include <string>

#include "gameplay/match_helpers.h"
#include "platform/decimal_text.h"

namespace kr::gameplay {

std::vector<ScaleRow> build_scale_records(const std::array<TankScales, 9>& base,
                                          const std::array<double, 3>& multipliers,
                                          std::size_t first, std::size_t count) {
    // count is cut to 9 before the addition, so a huge count cannot wrap the sum. first 6 with
    // count 5 gives end 9 and rows 6 to 8; a first of 9 or more gives no rows.
    const std::size_t end = std::min(base.size(), first + std::min(count, base.size()));
    std::size_t i = first;
    return scale_rows([&]() -> std::optional<ScaleRow> {
        if (i >= end) {
            return std::nullopt;
        }
        const TankScales& s = base[i];
        ScaleRow row{
            std::string(kScaleTankKinds[i]),
            platform::format_f64(static_cast<double>(s.damage) * multipliers[0]),
            platform::format_f64(static_cast<double>(s.armour) * multipliers[1]),
            platform::format_f64(static_cast<double>(s.fire) * multipliers[2]),
        };
        ++i;
        return row;
    });
}

std::vector<ScaleRow> default_scale_table() {
    std::array<TankScales, 9> ones;
    ones.fill(TankScales{1.0f, 1.0f, 1.0f});
    return build_scale_records(ones, {1.0, 1.0, 1.0}, 0, ones.size());
}

}  // namespace kr::gameplay
