#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_require.h"
#include "menu/screens/help_credits.h"
#include "platform/utf8.h"
#include "support/menu_harness.h"

// The Credits screen's preparation of the host's credits text, on any bytes
// (the host hands over valid UTF-8, the screen never relies on it): the
// first byte picks the scroll offset, the rest is the text. The prepared
// text is valid UTF-8 with no character below the blank but TAB and line
// feed and no "{product}" left; it has as many lines as the count says, and
// painting it draws only whole, valid lines of it, at most those that reach
// into the rect, under a clip that is given back.
namespace {

using kr::fuzz::require;
namespace menu = kr::menu;

constexpr std::size_t kMaxText = 8192;
constexpr menu::Rect kContent{56.0f, 184.0f, 1224.0f, 610.0f};
constexpr float kLineHeight = 28.0f;
// 426 / 28 lines reach into the rect at most, and one more cut at each edge.
constexpr std::size_t kMostShown = 17;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > kMaxText + 1) {
        return 0;
    }
    static kr::test::MenuHarness harness;
    const float offset = static_cast<float>(data[0]) * 7.0f;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    const std::string prepared = menu::prepare_credits(text);
    require(kr::is_valid_utf8(prepared));
    require(prepared.find("{product}") == std::string::npos);
    std::size_t lines = 0;
    for (std::size_t at = 0; at < prepared.size();) {
        const kr::Decoded d = kr::decode_utf8(prepared, at);
        require(d.cp >= 32 || d.cp == '\t' || d.cp == '\n');
        lines += d.cp == '\n' || at + d.len == prepared.size() ? 1 : 0;
        at += d.len;
    }
    require(menu::credits_line_count(prepared) == lines);

    harness.frame([&](menu::MenuCanvas& canvas) {
        menu::credits_lines(canvas, kContent, prepared, kLineHeight, offset);
    });
    require(harness.painter.clip_depth() == 0);
    const auto drawn = harness.painter.calls_of<kr::test::TextCall>();
    require(drawn.size() <= kMostShown && drawn.size() <= lines);
    for (const kr::test::TextCall& call : drawn) {
        const std::string shown = call.joined();
        require(kr::is_valid_utf8(shown));
        require(shown.find('\n') == std::string::npos);
        require(call.clip == kContent);
    }
    return 0;
}
