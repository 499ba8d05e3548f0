#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_require.h"
#include "menu/menu_canvas.h"
#include "painted_texts.h"
#include "support/menu_harness.h"

// The menu's text widgets on texts from data files and servers: the first
// byte picks the size, the second the width, the rest is the text. Eliding
// draws one valid UTF-8 text, the whole one when it fits and otherwise one
// ending in "..." no wider than asked (or "..." alone); wrapping draws only
// valid UTF-8 lines inside the rect and answers a whole number of lines.
namespace {

using kr::fuzz::require;
using kr::fuzz::require_valid_texts;
namespace menu = kr::menu;

// Eliding lays out one candidate per character dropped: a bounded text
// keeps a run short.
constexpr std::size_t kMaxText = 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > kMaxText + 2) {
        return 0;
    }
    static kr::test::MenuHarness harness;
    const float s = 8.0f + static_cast<float>(data[0] % 40);
    const float max_width = static_cast<float>(data[1]) * 2.0f;
    const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);

    float whole_width = 0.0f;
    harness.frame([&](menu::MenuCanvas& canvas) {
        whole_width = menu::measure_text(canvas, text, s);
        menu::text_at(canvas, 10.0f, 50.0f, text, s, {255, 255, 255, 255}, max_width);
    });
    require_valid_texts(harness.painter);
    const auto elided = harness.painter.calls_of<kr::test::TextCall>();
    require(elided.size() <= 1);
    if (whole_width > max_width) {
        require(elided.size() == 1);
        const std::string shown = elided[0].joined();
        require(shown.size() >= 3 && shown.substr(shown.size() - 3) == "...");
        // A line feed still breaks the layout: the widest line is measured.
        require(shown == "..." || elided[0].text.width <= max_width);
    }

    const menu::Rect rect{0.0f, 0.0f, max_width, 4.0f * (s + 3.0f)};
    float height = 0.0f;
    harness.frame([&](menu::MenuCanvas& canvas) {
        height = menu::paragraph(canvas, rect, text, s, {255, 255, 255, 255});
    });
    require_valid_texts(harness.painter);
    const float lines = height / (s + 3.0f);
    require(lines >= 1.0f && lines == std::floor(lines));
    const auto wrapped = harness.painter.calls_of<kr::test::TextCall>();
    require(wrapped.size() <= 4);
    return 0;
}
