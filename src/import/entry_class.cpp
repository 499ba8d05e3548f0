/*
 * Classifies import entries, mostly by which alternative their `how` variant holds: the stage that
 * handles them, the install files they read, and whether they are optional. Two checks go by the
 * asset path instead, the optional folders and the numbered marquee pictures. Both file lists come
 * from one helper and differ only in an Image's mask.
 */
#include "import/entry_class.h"

#include <algorithm>
#include <charconv>
#include <variant>

#include "import/import_options.h"
#include "platform/ascii.h"
#include "platform/overload.h"

namespace kr::import {

namespace {

// Matched with case at the very start of the asset path, so "ui/a.png" is optional and
// "gfx/ui/a.png" is not.
constexpr std::string_view kOptionalPrefixes[] = {"ui/", "sound/ui/", "sound/music/",
                                                  "sound/voice/"};

constexpr std::string_view kMarqueePrefix = "ui/backgrounds/marquee";
constexpr std::string_view kMarqueeSuffix = ".png";
constexpr std::uint32_t kFirstMarquee = 1;
constexpr std::uint32_t kLastMarquee = 8;

// The install files an entry reads; `with_alpha` false leaves out an
// Image's mask.
std::vector<std::string> game_files(const How& how, bool with_alpha) {
    // The last, generic overload catches the kinds that name no install file. A new alternative of
    // `How` would also land there and silently give an empty list, whereas entry_stage has no such
    // overload and would not compile until it is handled.
    return std::visit(
        Overload{
            [](const how::Copy& c) { return std::vector<std::string>{c.game_path}; },
            [&](const how::Image& c) {
                std::vector<std::string> out{c.from};
                if (with_alpha && c.alpha) {
                    out.push_back(*c.alpha);
                }
                return out;
            },
            [](const how::Ifl& c) { return std::vector<std::string>{c.game_path}; },
            [](const how::Dml& c) { return std::vector<std::string>{c.from}; },
            [](const how::Terrain& c) { return std::vector<std::string>{c.game_path}; },
            [](const how::Mission& c) { return std::vector<std::string>{c.game_path}; },
            [](const how::Picture& c) {
                return c.game_file ? std::vector<std::string>{*c.game_file}
                                   : std::vector<std::string>{};
            },
            [](const auto&) { return std::vector<std::string>{}; },
        },
        how);
}

}  // namespace

std::uint8_t entry_stage(const Entry& entry) {
    // Copy is the one kind split by file name: a ".dts" in any letter case is a model, and any
    // other copied file goes to the sounds stage.
    return std::visit(Overload{
                          [](const how::Copy& c) {
                              return ends_with_ignore_ascii_case(c.game_path, ".dts")
                                         ? kStageModels
                                         : kStageSounds;
                          },
                          [](const how::Image&) { return kStageTextures; },
                          [](const how::Ifl&) { return kStageTextures; },
                          [](const how::Dml&) { return kStageTextures; },
                          [](const how::Terrain&) { return kStageMaps; },
                          [](const how::Mission&) { return kStageMaps; },
                          [](const how::Recolour&) { return kStageWeaponEffects; },
                          [](const how::Sound&) { return kStageWeaponEffects; },
                          [](const how::NormalMap&) { return kStageNormalMaps; },
                          [](const how::Picture&) { return kStagePictures; },
                      },
                      entry.how);
}

bool is_optional_entry(const Entry& entry) {
    // A Picture is optional wherever its asset lies, so the prefixes are not consulted for it.
    if (std::holds_alternative<how::Picture>(entry.how)) {
        return true;
    }
    for (const std::string_view prefix : kOptionalPrefixes) {
        if (entry.asset.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

bool is_tutorial_art(std::string_view asset) {
    // The size test demands at least one character between prefix and suffix. The two take 22 and
    // 4 characters, so "ui/backgrounds/marquee3.png" with 27 passes and leaves "3" as the number.
    if (!asset.starts_with(kMarqueePrefix) || !asset.ends_with(kMarqueeSuffix) ||
        asset.size() <= kMarqueePrefix.size() + kMarqueeSuffix.size()) {
        return false;
    }
    std::string_view number = asset.substr(
        kMarqueePrefix.size(), asset.size() - kMarqueePrefix.size() - kMarqueeSuffix.size());
    // One leading plus is dropped because from_chars does not accept it; "+3" reads as 3, while
    // "++3" fails the digit test.
    if (number.starts_with('+')) {
        number.remove_prefix(1);
    }
    // Digits only: from_chars alone would take a '-' for no unsigned type.
    if (number.empty() ||
        !std::all_of(number.begin(), number.end(), [](char c) { return is_ascii_digit(c); })) {
        return false;
    }
    std::uint32_t value = 0;
    // A number too large for 32 bits sets `ec` and is refused. Leading zeros do no harm: "08"
    // reads as 8 and is accepted, while 0 and 9 fall outside the range.
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    return ec == std::errc() && end == number.data() + number.size() && value >= kFirstMarquee &&
           value <= kLastMarquee;
}

// Includes an Image's mask where it has one, so such an entry lists two files here and only `from`
// in required_game_files.
std::vector<std::string> entry_game_files(const How& how) {
    return game_files(how, true);
}

std::vector<std::string> required_game_files(const How& how) {
    return game_files(how, false);
}

}  // namespace kr::import
