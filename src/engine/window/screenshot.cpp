/*
 * Turns the pixels of a drawn frame into a PNG and, for a test mark, a text file beside it.
 * capture_screenshot is the way in from the frame: it leaves at once when nothing is pending,
 * reads the pixels back, and hands the same pixels first to save_screenshot and then to
 * write_test_mark. save_screenshot takes the request out of the console's state and passes it to
 * write_screenshot, which settles the name through free_screenshot_name, encodes and writes.
 * Request and mark are both cleared before their files are written, so a failure is logged once
 * and not tried again in the next frame.
 */
#include "engine/window/screenshot.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <limits>
#include <utility>

#include "assets/asset_index.h"
#include "assets/picture_file.h"
#include "engine/console/console_log.h"
#include "engine/window/frame_draw.h"
#include "engine/window/scene_layers.h"
#include "gameplay/prints.h"
#include "platform/decimal_text.h"
#include "platform/file_read.h"
#include "platform/file_write.h"
#include "platform/utf8.h"
#include "render/device_setup.h"

namespace kr::engine {

namespace {

// Bounds the search: a candidate costs one call of `exists`, so a crowded folder ends it after
// this many lookups.
constexpr std::uint64_t kFreeNameCandidates = 100000;

// Fills with zeros on the left and never cuts: padded(8, 3) is "008", padded(1000, 3) is "1000",
// and a width of 0 leaves the number as it is.
std::string padded(std::uint64_t n, std::size_t width) {
    std::string digits = std::to_string(n);
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), '0');
    }
    return digits;
}

// Copies nothing: the view holds only while the vector lives unchanged.
std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

// Splits the path into prefix, trailing digits and extension, then counts up from the next number:
// "shots/a007.png" tries "shots/a008.png" first, "shots/a.png" tries "shots/a_2.png". The path
// itself is not tested here; the caller has found it taken.
std::string free_screenshot_name(std::string_view path,
                                 const std::function<bool(std::string_view)>& exists) {
    std::string_view extension;
    const std::size_t dot = path.rfind('.');
    // A dot starts an extension only when no slash follows it. In "v1.2/shot" the last dot belongs
    // to the folder, so the extension stays empty and the first candidate is "v1.2/shot_2".
    if (dot != std::string_view::npos && path.find('/', dot) == std::string_view::npos) {
        extension = path.substr(dot);
    }
    const std::string_view stem = path.substr(0, path.size() - extension.size());
    std::size_t digits_start = stem.size();
    // Stopping at 0 lets a name of digits alone work with an empty prefix: "12.png" goes on to
    // "13.png".
    while (digits_start > 0 && stem[digits_start - 1] >= '0' && stem[digits_start - 1] <= '9') {
        --digits_start;
    }

    std::string_view prefix = stem;
    std::string_view separator = "_";
    std::size_t width = 0;
    std::uint64_t first = 2;
    if (digits_start < stem.size()) {
        prefix = stem.substr(0, digits_start);
        separator = "";
        // Keeps the leading zeros: "shot009" goes on to "shot010", while "shot999" grows to
        // "shot1000".
        width = stem.size() - digits_start;
        std::uint64_t value = 0;
        for (const char c : stem.substr(digits_start)) {
            const auto digit = static_cast<std::uint64_t>(c - '0');
            // Tested before multiplying, as value * 10 + digit would wrap round exactly when this
            // holds. A number too long to count on gives the path back unchanged.
            if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                return std::string(path);
            }
            value = value * 10 + digit;
        }
        if (value == std::numeric_limits<std::uint64_t>::max()) {
            return std::string(path);
        }
        first = value + 1;
    }
    for (std::uint64_t k = 0; k < kFreeNameCandidates; ++k) {
        // The same as asking whether first + k passes the maximum, put so that the test itself
        // cannot wrap.
        if (first > std::numeric_limits<std::uint64_t>::max() - k) {
            break;
        }
        std::string candidate(prefix);
        candidate += separator;
        candidate += padded(first + k, width);
        candidate += extension;
        if (!exists(candidate)) {
            return candidate;
        }
    }
    // Every name taken: the requested file is replaced.
    return std::string(path);
}

std::optional<std::string> write_screenshot(assets::AssetIndex& files, ConsoleLog& console,
                                            const std::string& request,
                                            std::span<const std::uint8_t> rgba, std::uint32_t width,
                                            std::uint32_t height) {
    std::string path = request;
    // A free request keeps its name exactly; only a taken one is counted on, with the candidates
    // looked up in the same store.
    if (assets::asset_exists(files, path)) {
        path = free_screenshot_name(path, [&](std::string_view candidate) {
            return assets::asset_exists(files, candidate);
        });
    }
    // Holds `path` by reference once the name is settled, so the warning names the file tried,
    // which may differ from the one requested.
    auto failed = [&](const std::string& error) {
        console_log(console, LogLevel::warning, "screenShot(" + path + "): " + error);
        return std::nullopt;
    };
    auto png = assets::encode_png(rgba, width, height);
    if (!png.ok()) {
        return failed(png.error());
    }
    auto written = assets::write_asset_file(files, path, as_text(*png), false);
    if (!written.ok()) {
        return failed(written.error().message);
    }
    // In the system's own form: on Windows the user folder's backslashes and
    // the asset path's slashes meet in it, and the separator is one.
    const std::string shown = platform::path_text(std::filesystem::path(*written).make_preferred());
    console_log(console, LogLevel::normal, "Screenshot saved: " + shown);
    return shown;
}

std::optional<std::string> save_screenshot(Engine& engine, std::span<const std::uint8_t> rgba,
                                           std::uint32_t width, std::uint32_t height) {
    HostContext& host = *engine.host;
    // Taken out before the write, so that one request makes at most one file whatever the outcome.
    std::optional<std::string> request =
        std::exchange(host.console.key_functions.pending_screenshot, std::nullopt);
    if (!request) {
        return std::nullopt;
    }
    std::optional<std::string> shown =
        write_screenshot(host.data.assets, host.console.log, *request, rgba, width, height);
    // A centre print already showing is left alone; the console line still tells where the file
    // went.
    if (shown && !host.client.client_play.center_print.visible) {
        // The centre print shows text: a path that is not UTF-8 is left out.
        const std::string printed =
            "Screenshot saved: " + (kr::is_valid_utf8(*shown) ? *shown : std::string());
        gameplay::show_center_print(host.client.client_play, printed, "2", "1",
                                    host.timers.clock_ms);
    }
    return shown;
}

// `path` is a plain file path without extension, not an asset path: "out/menu" becomes
// "out/menu.png" and "out/menu.txt". The picture is replaced before the text.
Status write_test_mark(const std::string& path, std::span<const std::uint8_t> rgba,
                       std::uint32_t width, std::uint32_t height, const MarkTexts& texts) {
    KR_TRY(png, assets::encode_png(rgba, width, height));
    KR_CHECK(platform::replace_file_atomically(path + ".png", as_text(*png)));
    std::string text = "title: " + std::string(texts.title) + "\n";
    if (!texts.camera_line.empty()) {
        text += std::string(texts.camera_line) + "\n";
    }
    // The text comes last on its line, so spaces in it need no quoting: the two numbers before it
    // end at the first spaces.
    for (const render::PaintedText& p : texts.painted) {
        text += "text " + platform::format_f64(p.x) + " " + platform::format_f64(p.y) + " " +
                p.text + "\n";
    }
    for (const render::PaintedText& p : texts.hud) {
        text += "hud " + platform::format_f64(p.x) + " " + platform::format_f64(p.y) + " " +
                p.text + "\n";
    }
    return platform::replace_file_atomically(path + ".txt", text);
}

void capture_screenshot(Engine& engine, const render::gpu::Texture& image,
                        const render::DrawTarget& target) {
    HostContext& host = *engine.host;
    // Asked first because reading back makes the frame wait for the GPU, which frames without a
    // request must not pay for.
    if (!host.console.key_functions.pending_screenshot && !engine.pending_mark) {
        return;
    }
    std::vector<std::uint8_t> pixels;
    if ((image.usage() & render::gpu::TextureUsage::COPY_SRC) != 0) {
        // The read waits for the GPU to finish the frame.
        pixels = held_by(engine.link_keeper.get(), [&] {
            return render::read_texture_pixels(target.device, target.queue, image, target.width,
                                               target.height, image.format());
        });
    } else {
        // The image cannot be read: the frame is drawn again, advancing no
        // time, into a texture that can.
        const render::gpu::Texture capture =
            render::create_capture_texture(target.device, "screenshot", target.width, target.height,
                                           engine.graphics->frame->surface_format);
        // A copy, so that the caller's target keeps its own view. The capture has the surface's
        // format because a pipeline draws only into the colour format it was made for.
        render::DrawTarget again = target;
        again.view = capture.create_view();
        draw_frame(engine, again, 0.0f);
        pixels = held_by(engine.link_keeper.get(), [&] {
            return render::read_texture_pixels(target.device, target.queue, capture, target.width,
                                               target.height, capture.format());
        });
    }
    (void)save_screenshot(engine, pixels, target.width, target.height);
    // Independent of the screenshot: both can be pending in one frame, and the mark is written
    // even when the screenshot failed.
    if (engine.pending_mark) {
        const std::string mark = std::exchange(engine.pending_mark, std::nullopt).value();
        const FrameState& frame = *engine.graphics->frame;
        const auto& painted = frame.gui_pipeline->painted;
        // The camera of the scene drawn, so that a test can draw what it saw.
        std::string camera;
        // Without a scene or a drawn view the line stays empty, and write_test_mark leaves it out.
        if (frame.scene && frame.scene->drawn_view) {
            const render::RenderView& view = *frame.scene->drawn_view;
            camera = "camera";
            for (const float v : {view.position[0], view.position[1], view.position[2], view.yaw,
                                  view.pitch, view.fov}) {
                // The shortest text that reads back as the same float.
                std::array<char, 32> buffer{};
                // to_chars writes no terminating zero, hence the end pointer below. A float's
                // shortest form fits well within 32 characters, so the error code is not looked
                // at.
                const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
                camera += " " + std::string(buffer.data(), end.ptr);
            }
        }
        // Named, so that the conditional below yields a reference to one of two existing lists
        // instead of a copy.
        const std::vector<render::PaintedText> no_hud;
        const std::vector<render::PaintedText>& hud =
            frame.scene ? frame.scene->hud_painted : no_hud;
        if (auto written = write_test_mark(mark, pixels, target.width, target.height,
                                           {engine.title_shown, painted, camera, hud});
            !written.ok()) {
            console_log(host.console.log, LogLevel::warning,
                        "mark " + mark + ": " + written.error());
        }
    }
}

}  // namespace kr::engine
