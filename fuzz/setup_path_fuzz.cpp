#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_require.h"
#include "gameplay/script_text.h"
#include "menu/menu_canvas.h"
#include "menu/screens/setup.h"
#include "platform/utf8.h"
#include "support/menu_harness.h"

// The locate page's folder path from whatever the window hands over, and
// its elision in the path box. The first byte picks the path the page
// starts from (that many times 20 'a's, up to past the typing limit) and
// the box's width; then each chunk is a key, a typed text or a pasted text.
// A byte below 16 is a key press (its low bits the key, bit 3 Ctrl); below
// 128 its value less 16 is the length of the typed text that follows, the
// keys placed among it; else its value less 128 is the length of the
// pasted text that follows. Every frame ends with the path valid UTF-8 and
// never longer than the limit (or than it started), and the box showing
// the path whole or "..." and its end.
namespace {

using kr::fuzz::require;
namespace menu = kr::menu;

constexpr std::size_t kMaxInput = 4096;
constexpr menu::MenuKey kKeys[] = {menu::MenuKey::Backspace, menu::MenuKey::Enter,
                                   menu::MenuKey::Escape,    menu::MenuKey::Tab,
                                   menu::MenuKey::Backspace, menu::MenuKey::Delete,
                                   menu::MenuKey::Backspace, menu::MenuKey::ArrowLeft};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > kMaxInput) {
        return 0;
    }
    static kr::test::MenuHarness harness;
    std::string path(static_cast<std::size_t>(data[0]) * 20, 'a');
    const std::size_t most = std::max(kr::gameplay::count_chars(path), menu::kTypedPathLimit);
    const float width = static_cast<float>(data[0] % 64) * 8.0f;
    const auto bytes = [&](std::size_t at, std::size_t len) {
        return std::string(reinterpret_cast<const char*>(data) + at, len);
    };
    std::size_t pos = 1;
    while (pos < size) {
        for (int events = 0; events < 4 && pos < size; ++events) {
            const std::uint8_t b = data[pos++];
            if (b < 16) {
                harness.input.keys.push_back(
                    {kKeys[b & 7u], false, (b & 8u) != 0, harness.input.text.size()});
                continue;
            }
            const std::size_t len = std::min<std::size_t>(b < 128 ? b - 16u : b - 128u, size - pos);
            if (b < 128) {
                harness.type(bytes(pos, len));
            } else {
                harness.input.pasted += bytes(pos, len);
            }
            pos += len;
        }
        bool changed = false;
        std::optional<menu::SetupAction> typed;
        std::string shown;
        harness.frame([&](menu::MenuCanvas& canvas) {
            menu::apply_typed_path(canvas.ui, path, changed, typed);
            shown = menu::elide_path(canvas, path, width);
        });
        harness.input.pasted.clear();
        require(kr::is_valid_utf8(path));
        require(kr::gameplay::count_chars(path) <= most);
        require(kr::is_valid_utf8(shown));
        if (shown != path) {
            require(shown.starts_with("..."));
            require(path.ends_with(std::string_view(shown).substr(3)));
        }
        if (typed) {
            const auto* import = std::get_if<menu::setup_action::Import>(&*typed);
            require(import != nullptr && kr::is_valid_utf8(import->text));
        }
    }
    return 0;
}
