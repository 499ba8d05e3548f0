// Feeds arbitrary bytes to every transform text reader and writer, and checks
// that what the writers make always reads back with the expected count of
// numbers.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_require.h"
#include "game/transform_text.h"

namespace {

using kr::fuzz::require;

std::size_t word_count(std::string_view text) {
    return kr::game::parse_f64_words(text).size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Keep a copy of exactly the input bytes so a read past the end shows up.
    const std::vector<char> bytes(data, data + size);
    const std::string_view text(bytes.data(), bytes.size());
    const std::string_view first = text.substr(0, size / 2);
    const std::string_view second = text.substr(size / 2);

    const std::vector<double> wide = kr::game::parse_f64_words(text);
    require(kr::game::parse_float_list(text).size() == wide.size());

    if (const std::optional<std::uint32_t> team = kr::game::parse_team_color(text)) {
        require(*team < 4 && size >= 3 && size <= 6);
    }

    const std::string axis_angle = kr::game::parse_axis_angle_text(text);
    const std::vector<double> back = kr::game::parse_f64_words(axis_angle);
    require(back.size() == 4);
    if (wide.size() == 4) {
        for (std::size_t i = 0; i < 3; ++i) {
            // The shortest exact form reads back to the same number.
            require(!std::isfinite(wide[i]) || back[i] == wide[i]);
        }
    }

    const kr::game::TextPose pose = kr::game::rotation_from_text(text);
    require(pose.has_rotation == (wide.size() >= 7));

    require(word_count(kr::game::join_transform_text(first, second)) == 7);

    std::string position = "p";
    std::string rotation = "r";
    kr::game::split_transform_text(text, position, rotation);
    require(wide.size() < 3 ? position == "p" : word_count(position) == 3);
    require(wide.size() < 7 ? rotation == "r" : word_count(rotation) == 4);

    const kr::game::RotationMatrix m =
        pose.has_rotation ? pose.rotation : kr::game::kIdentityRotation;
    require(word_count(kr::game::pose_transform_text(pose.position, m)) == 7);
    const kr::game::PoseFieldTexts texts = kr::game::pose_field_texts(pose.position, m);
    require(word_count(texts.position) == 3 && word_count(texts.rotation) == 4);
    require(word_count(kr::game::object_transform_text(pose.position, m)) == 7);

    kr::assets::FieldRecord object;
    object.fields = {{"position", std::string(first)},
                     {"rotation", std::string(second)},
                     {"scale", std::string(text)}};
    (void)kr::game::read_object_transform(object);
    return 0;
}
