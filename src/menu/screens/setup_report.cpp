// The import's two later pages: its progress while it runs and its report
// once it has ended.

#include <cmath>
#include <string>

#include "menu/buttons.h"
#include "menu/display_text.h"
#include "menu/lists.h"
#include "menu/panels.h"
#include "menu/screens/setup.h"
#include "menu/theme.h"

namespace kr::menu {

namespace {

// Both pages, as offsets from the canvas's top-left.
constexpr float kMargin = 40.0f;
// An offset from the left edge, not the width of a margin: kRight - kMargin gives the 1200 units
// that a full-width line may take.
constexpr float kRight = 1240.0f;
constexpr float kTitleTop = 142.0f;
constexpr float kTitleSize = 34.0f;
constexpr float kButtonsTop = 76.0f;
constexpr float kButtonsBottom = 22.0f;
constexpr float kLabelSize = 26.0f;

// The progress page.
constexpr float kSourceMiddle = 218.0f;
constexpr float kSourceSize = 22.0f;
constexpr float kStageTop = 276.0f;
constexpr float kStageSize = 30.0f;
constexpr float kBarTop = 322.0f;
constexpr float kBarBottom = 352.0f;
constexpr float kBarCut = 2.0f;
constexpr float kCountsTop = 366.0f;
constexpr float kFileLeft = 300.0f;
// The middle of the counts line, whose top is kCountsTop and whose size is kSmallSize: 366 + 22 /
// 2 = 377. The three have to move together, or the file name no longer sits level with the counts.
constexpr float kFileMiddle = 377.0f;
constexpr float kFileWidth = 940.0f;
constexpr float kNoticeTop = 426.0f;
constexpr float kNoticeBottom = 506.0f;
constexpr float kSmallSize = 22.0f;

// The report page.
constexpr float kSummaryTop = 202.0f;
constexpr float kSummaryBottom = 312.0f;
constexpr float kSummaryGap = 10.0f;
constexpr float kLogMiddle = 11.0f;
constexpr float kLogSize = 20.0f;
constexpr float kLogRoom = 34.0f;
// Measured up from the canvas's bottom. It exceeds kButtonsTop by 18, which is the gap between the
// list's panel and the buttons under it.
constexpr float kListBottomRoom = 94.0f;
constexpr float kListCut = 4.0f;
constexpr float kListInsetX = 16.0f;
constexpr float kListInsetY = 10.0f;
constexpr float kLogButtonRight = 300.0f;

// The report rows.
constexpr float kRowHeight = 28.0f;
constexpr float kRowSize = 20.0f;
constexpr float kItemIndent = 22.0f;
constexpr float kRowRightRoom = 12.0f;

constexpr std::string_view kNothingSkipped =
    "Nothing was skipped: every file of the game was found.";

}  // namespace

// Draws one frame from its arguments alone and keeps nothing between calls. A click answers Cancel
// once; the caller then passes cancelling as true, which replaces the stage's name and disables
// the button while the import winds down.
std::optional<SetupAction> progress_page(MenuCanvas& canvas, std::string_view path,
                                         const std::optional<std::string>& note, bool cancelling,
                                         std::string_view stage, std::uint64_t done,
                                         std::uint64_t total, std::string_view current_file) {
    setup_backdrop(canvas, "Importing the game data");
    const Rect& p = canvas.canvas;
    screen_title(canvas, p.x0 + kMargin, p.y0 + kTitleTop, "Importing Varnath", kTitleSize,
                 kThemeText, kLeftTop);
    if (!path.empty()) {
        text_at(canvas, p.x0 + kMargin, p.y0 + kSourceMiddle, "From " + std::string(path),
                kSourceSize, kThemeTextSecondary, kRight - kMargin);
    }
    field_label(canvas, p.x0 + kMargin, p.y0 + kStageTop, cancelling ? "Cancelling..." : stage,
                kStageSize, kThemeGold, kLeftTop);
    // A total of zero, as before the files are counted, gives an empty bar instead of a division
    // by zero. The cap keeps the bar within its frame when done runs past total: 12 of 10 gives
    // 1.0.
    const float fraction =
        total == 0 ? 0.0f : std::min(static_cast<float>(done) / static_cast<float>(total), 1.0f);
    // Rounded down, so that 999 of 1000 files reads 99% and not 100% while one file is still to
    // come.
    const auto percent = static_cast<unsigned>(std::floor(100.0f * fraction));
    field_label(canvas, p.x0 + kRight, p.y0 + kStageTop, std::to_string(percent) + "%", kStageSize,
                kThemeText, kRightTop);
    progress_bar(canvas, {p.x0 + kMargin, p.y0 + kBarTop, p.x0 + kRight, p.y0 + kBarBottom},
                 kBarCut, fraction);
    field_label(canvas, p.x0 + kMargin, p.y0 + kCountsTop,
                std::to_string(done) + " of " + std::to_string(total) + " files", kSmallSize,
                kThemeText, kLeftTop);
    text_at(canvas, p.x0 + kFileLeft, p.y0 + kFileMiddle, current_file, kSmallSize,
            kThemeTextSecondary, kFileWidth);
    // The leading space parts the note from the fixed text. Without a note it would indent the
    // paragraph, hence the trim_start below.
    const std::string notice =
        note.value_or("") + " This takes a minute or two. Cancel leaves the game data as it was.";
    paragraph(canvas, {p.x0 + kMargin, p.y0 + kNoticeTop, p.x0 + kRight, p.y0 + kNoticeBottom},
              trim_start(notice), kSmallSize, kThemeTextSecondary);

    const Response cancel =
        menu_button(canvas, "setup-cancel", setup_right_button(p),
                    cancelling ? "Cancelling" : "Cancel", {.enabled = !cancelling}, kLabelSize);
    if (cancel.clicked) {
        return setup_action::Cancel{};
    }
    return std::nullopt;
}

// Draws the rows that touch the area, moved up by the scroll offset. Nothing may return between
// the pushes and the pops: both clip stacks have to be restored in the frame, or whatever is drawn
// next stays clipped to this list.
void report_rows(MenuCanvas& canvas, const Rect& area, float offset,
                 const std::vector<std::string>& rows, bool has_lines) {
    canvas.painter.push_clip(area);
    canvas.ui.push_clip(area);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const float y = area.y0 + kRowHeight * static_cast<float>(i) - offset;
        // Rows wholly above the area are passed over. With an offset of 100, row 2 ends 16 above
        // the top and is skipped, while row 3 starts 16 above it and is drawn, cut by the clip.
        if (y + kRowHeight < area.y0) {
            continue;
        }
        // Rows go strictly downwards, so the first one below the area ends the work, however long
        // the report is.
        if (y > area.y1) {
            break;
        }
        const std::string& row = rows[i];
        // A leading space marks an item under a heading. The space itself is trimmed off when
        // drawn and kItemIndent takes its place.
        const bool item = !row.empty() && row.front() == ' ';
        const float indent = item ? kItemIndent : 0.0f;
        const Rgba colour = item || !has_lines ? kThemeText : kThemeGold;
        text_at(canvas, area.x0 + indent, y + kRowHeight / 2.0f, trim_start(row), kRowSize, colour,
                area.x1 - area.x0 - kRowRightRoom - indent);
    }
    canvas.ui.pop_clip();
    canvas.painter.pop_clip();
}

std::optional<SetupAction> report_page(MenuCanvas& canvas, bool succeeded, std::string_view summary,
                                       const std::vector<std::string>& lines,
                                       std::string_view log_path) {
    setup_backdrop(canvas, succeeded ? "Game data imported" : "Game data: not imported");
    const Rect& p = canvas.canvas;
    screen_title(canvas, p.x0 + kMargin, p.y0 + kTitleTop,
                 succeeded ? "Import complete" : "Import failed", kTitleSize, kThemeText, kLeftTop);
    const float h = paragraph(
        canvas, {p.x0 + kMargin, p.y0 + kSummaryTop, p.x0 + kRight, p.y0 + kSummaryBottom}, summary,
        kSmallSize, succeeded ? kThemeText : kThemeError);
    // The layout flows down from the summary's real height. A summary 52 high puts the next
    // element at 202 + 52 + 10 = 264, and a log line moves the panel on to 298; the panel's bottom
    // stays fixed, so the list takes up the difference.
    float k = p.y0 + kSummaryTop + h + kSummaryGap;
    if (!log_path.empty()) {
        text_at(canvas, p.x0 + kMargin, k + kLogMiddle, "Full report: " + std::string(log_path),
                kLogSize, kThemeTextSecondary, kRight - kMargin);
        k += kLogRoom;
    }
    const Rect panel{p.x0 + kMargin, k, p.x0 + kRight, p.y1 - kListBottomRoom};
    well_panel(canvas, panel, kListCut);
    const Rect list{panel.x0 + kListInsetX, panel.y0 + kListInsetY, panel.x1 - kListInsetX,
                    panel.y1 - kListInsetY};
    // Has to be a named vector: rows is a reference to it or to lines, and is read until
    // report_rows returns.
    const std::vector<std::string> fallback{std::string(kNothingSkipped)};
    const std::vector<std::string>& rows = lines.empty() ? fallback : lines;
    // The scroll area needs the full height of the content, drawn or not: 100 rows make 2800. It
    // runs before the rows because they are placed by the offset it answers.
    const float offset = menu_scroll_area(canvas, kReportListKey, list,
                                          kRowHeight * static_cast<float>(rows.size()));
    report_rows(canvas, list, offset, rows, !lines.empty());

    std::optional<SetupAction> action;
    const Response log = menu_button(
        canvas, "setup-log",
        {p.x0 + kMargin, p.y1 - kButtonsTop, p.x0 + kLogButtonRight, p.y1 - kButtonsBottom},
        "Open log folder", {.enabled = !log_path.empty()}, kLabelSize);
    if (log.clicked) {
        action = setup_action::OpenLogFolder{};
    }
    const Response leave =
        menu_button(canvas, "setup-continue", setup_right_button(p),
                    succeeded ? "Continue" : "Back", {.primary = true}, kLabelSize);
    // Tested last, so leaving the page wins over opening the log folder should both be clicked in
    // one frame. Continue is the answer after a failed import too, where the button reads "Back".
    if (leave.clicked) {
        action = setup_action::Continue{};
    }
    return action;
}

}  // namespace kr::menu
