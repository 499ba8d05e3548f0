// The locate page: where the player names the earlier game's installation
// folder by typing, pasting or the folder picker, with the help card that
// says which folder that is.

#include <array>
#include <string>

#include "gameplay/script_text.h"
#include "menu/buttons.h"
#include "menu/display_text.h"
#include "menu/panels.h"
#include "menu/screens/setup.h"
#include "menu/theme.h"
#include "platform/utf8.h"
#include "ron/reader.h"

namespace kr::menu {

namespace {

constexpr Rgba kAccentTop = opaque(0xCEBD5A);
constexpr Rgba kAccentBottom = opaque(0x8D7F32);

// The page, as offsets from the canvas's top-left.
constexpr float kMargin = 40.0f;
constexpr float kRight = 1240.0f;
constexpr float kTitleTop = 142.0f;
constexpr float kTitleSize = 34.0f;
constexpr float kIntroTop = 206.0f;
constexpr float kIntroBottom = 326.0f;
constexpr float kIntroSize = 24.0f;
constexpr float kPrivacyGap = 4.0f;
constexpr float kPrivacyHeight = 90.0f;
constexpr float kTextSize = 22.0f;
constexpr float kFieldGap = 20.0f;
constexpr float kCardLeft = 700.0f;
// Measured up from the canvas's bottom: the buttons start 76 above it, which leaves 18 between
// them and the card.
constexpr float kCardBottomRoom = 94.0f;
// From here to the message, tops and bottoms count from the y below the privacy text, which moves
// with the wrapped text above; lefts and rights still count from the canvas's left edge.
constexpr float kBoxTop = 30.0f;
constexpr float kBoxBottom = 84.0f;
constexpr float kBoxRight = 494.0f;
constexpr float kBrowseLeft = 506.0f;
constexpr float kBrowseRight = 676.0f;
constexpr float kMessageTop = 100.0f;
constexpr float kMessageBottom = 200.0f;
// The box is 494 - 40 = 454 wide, so an elided path leaves 40 of it free.
constexpr float kPathWidth = 414.0f;
// The path box's text size, at which the path is elided.
constexpr float kPathSize = 30.0f;

// The bottom button row.
constexpr float kButtonsTop = 76.0f;
constexpr float kButtonsBottom = 22.0f;
constexpr float kLeftButtonRight = 240.0f;
constexpr float kLabelSize = 26.0f;

// The help card.
constexpr float kCardInset = 18.0f;
constexpr float kBarInset = 14.0f;
constexpr float kBarLeft = 6.0f;
constexpr float kBarRight = 10.0f;
constexpr float kCardIndent = 6.0f;
constexpr float kCardTitleSize = 24.0f;
constexpr float kStepsTop = 40.0f;
constexpr float kStepSize = 21.0f;
constexpr float kStepIndent = 36.0f;
constexpr float kStepGap = 8.0f;
constexpr float kFoldersGap = 12.0f;
constexpr float kFoldersIndent = 30.0f;

// The default folder rows.
constexpr float kFolderSize = 18.0f;
constexpr float kFolderRowRoom = 22.0f;
constexpr float kFolderTwoLineRoom = 40.0f;
constexpr float kFolderLabelWidth = 86.0f;
constexpr float kFolderSecondLine = 19.0f;
constexpr float kFolderMiddle = 9.0f;
constexpr float kFolderStep = 24.0f;

constexpr std::string_view kIntro =
    "The game needs the models, maps, sounds and music of Varnath. They are converted once "
    "into the game's own format.";
constexpr std::string_view kNoPicker =
    "Type or paste the folder's path (no folder dialog is available here).";
constexpr std::array<std::string_view, 3> kSteps = {
    "You need Varnath for Windows, installed.",
    "On Linux or macOS, install it with Wine (wine Setup.exe, or whatever the installer is "
    "called).",
    "Choose the folder that contains the \"game\" folder, not the installer.",
};

struct DefaultFolder {
    std::string_view label;
    std::string_view folder;
};
// Drawn in this order, so when the area is short of room the later entry is the one left out.
constexpr std::array<DefaultFolder, 2> kDefaultFolders = {{
    {"Windows", "C:\\Program Files (x86)\\Stellmark\\Varnath"},
    {"Wine", "~/.wine/drive_c/Program Files (x86)/Stellmark/Varnath"},
}};

std::string privacy_text(std::string_view data_location) {
    if (data_location.empty()) {
        return "Your files stay on this computer: they are only read, and the converted copy is "
               "kept locally. Nothing is uploaded.";
    }
    return "Your files stay on this computer: they are only read, and the converted copy is "
           "kept in " +
           std::string(data_location) + ". Nothing is uploaded.";
}

}  // namespace

// `held` carries the path's length in characters, not bytes, through the whole call, so that the
// limit can be checked for each character without counting the path again.
void apply_typed_path(const MenuUi& ui, std::string& path, bool& changed,
                      std::optional<SetupAction>& typed) {
    const MenuInput& input = ui.input();
    std::size_t held = 0;
    bool counted = false;
    // Only an edit touches the path: it is made valid first, so that a
    // character comes off whole.
    const auto edit = [&] {
        // Runs once per call, at the first edit. After that the appending loop and Backspace keep
        // `held` in step with the path, and must go on doing so.
        if (!counted) {
            if (!is_valid_utf8(path)) {
                path = to_valid_utf8(path);
            }
            held = gameplay::count_chars(path);
            counted = true;
        }
        // Set by the attempt, not by a difference in the path: Backspace on an empty path sets it
        // too.
        changed = true;
    };
    const auto append = [&](std::string_view text) {
        // Leaves before edit(), so a frame without text neither touches the path nor sets
        // `changed`.
        if (text.empty()) {
            return;
        }
        edit();
        // Stops in the middle of the text once the limit is reached: with 4094 characters held, a
        // paste of five adds its first two. A character of several bytes counts as one, and so
        // does the replacement for an invalid sequence.
        for (std::size_t at = 0; at < text.size() && held < kTypedPathLimit; ++held) {
            const Decoded d = decode_utf8(text, at);
            if (d.valid) {
                path.append(text, at, d.len);
            } else {
                append_utf8(path, d.cp);
            }
            at += d.len;
        }
    };
    append(input.pasted);
    const std::string_view text = input.text;
    std::size_t pos = 0;
    for (const MenuKeyPress& press : input.keys) {
        // A key acts after the text typed before it.
        const std::size_t before = std::max(pos, std::min(press.text_before, text.size()));
        // `before` lies between `pos` and the end of the text, so the length cannot wrap around,
        // even if a key reports a smaller count than the key before it. For the text "abc" and a
        // Backspace after two characters, "ab" is added, "b" comes off and "c" follows after the
        // loop: "ac".
        append(text.substr(pos, before - pos));
        pos = before;
        if (press.key == MenuKey::Backspace) {
            edit();
            if (press.ctrl) {
                path.clear();
            } else {
                // Only the length of the shortened text is used, to cut the path in place. edit()
                // has made the path valid UTF-8, so a character of several bytes goes as a whole.
                path.resize(drop_last_character(path).size());
            }
            held = gameplay::count_chars(path);
        } else if (press.key == MenuKey::Enter) {
            // The action takes a copy of the path as it stands at this Enter. Later keys of the
            // frame still edit the path but not the action; a second Enter replaces it.
            typed = setup_action::Import{std::string(ron::trim_white_space(path))};
        }
    }
    // What was typed after the last key, or all of the text when no key came.
    append(text.substr(pos));
}

std::string elide_path(MenuCanvas& canvas, std::string_view text, float max_width) {
    return elide_start(canvas, text, kPathSize, max_width);
}

float default_folder_rows(MenuCanvas& canvas, const Rect& area, float y, float dx) {
    for (const DefaultFolder& row : kDefaultFolders) {
        // A row needs 22 of height. With the area ending at 100 and y at 80 only 20 are left, so
        // neither this row nor a later one is drawn, and y is returned unchanged.
        if (area.y1 < y + kFolderRowRoom) {
            return y;
        }
        const float x = area.x0 + dx;
        field_label(canvas, x, y, row.label, kFolderSize, kThemeTextSecondary, kLeftTop);
        const float beside = area.x1 - area.x0 - dx - kFolderLabelWidth;
        // The folder goes under its label only if it is too wide beside it and 40 of height are
        // left; otherwise it stays beside the label, held to the width there. A one-line row
        // advances y by 24, a two-line row by 19 + 24 = 43: from y 100 the folder is placed at 128
        // and the next row starts at 143.
        if (area.y1 >= y + kFolderTwoLineRoom &&
            measure_text(canvas, row.folder, kFolderSize) > beside) {
            y += kFolderSecondLine;
            text_at(canvas, x, y + kFolderMiddle, row.folder, kFolderSize, kThemeTextSecondary,
                    area.x1 - area.x0 - dx);
        } else {
            text_at(canvas, x + kFolderLabelWidth, y + kFolderMiddle, row.folder, kFolderSize,
                    kThemeTextSecondary, beside);
        }
        y += kFolderStep;
    }
    return y;
}

void folder_help_card(MenuCanvas& canvas, const Rect& card) {
    const Rect c = chamfered_panel(canvas, card, kCardInset);
    // The bar is placed from the card's outer edge, while the text below uses the inner area that
    // the panel returned.
    const float top = card.y0 + kBarInset;
    const float bottom = card.y1 - kBarInset;
    const std::array<Point, 4> bar{{{card.x0 + kBarLeft, top},
                                    {card.x0 + kBarRight, top},
                                    {card.x0 + kBarRight, bottom},
                                    {card.x0 + kBarLeft, bottom}}};
    gradient_polygon(canvas, bar, top, bottom, kAccentTop, kAccentBottom, false);
    screen_title(canvas, c.x0 + kCardIndent, c.y0, "Which folder?", kCardTitleSize, kThemeGold,
                 kLeftTop);
    float y = c.y0 + kStepsTop;
    for (std::size_t i = 0; i < kSteps.size(); ++i) {
        screen_title(canvas, c.x0 + kCardIndent, y, std::to_string(i + 1) + ".", kStepSize,
                     kThemeGold, kLeftTop);
        // The height comes back from the wrapped text, so each step starts below the one before
        // however many lines that took.
        const float h = paragraph(canvas, {c.x0 + kStepIndent, y, c.x1, c.y1}, kSteps[i], kStepSize,
                                  kThemeText);
        y += h + (i + 1 < kSteps.size() ? kStepGap : kFoldersGap);
    }
    // The area begins 6 in and the rows are indented by 30 more, which lines the labels up with
    // the text of the steps at 36. The card's inner bottom limits how many rows appear.
    default_folder_rows(canvas, {c.x0 + kCardIndent, c.y0, c.x1, c.y1}, y, kFoldersIndent);
}

// Draws the page from top to bottom, each block placed by the measured height of the text above
// it, and collects the clicked button's action. The path is only shown here; typing has been
// applied to it before.
std::optional<SetupAction> locate_page(MenuCanvas& canvas, std::string_view banner, bool reimport,
                                       std::string_view path,
                                       const std::optional<std::string>& error,
                                       const std::optional<std::string>& note,
                                       bool folder_dialog_available, bool choosing_folder,
                                       std::string_view data_location) {
    setup_backdrop(canvas, banner);
    const float x0 = canvas.canvas.x0;
    const float y0 = canvas.canvas.y0;
    const float y1 = canvas.canvas.y1;

    screen_title(canvas, x0 + kMargin, y0 + kTitleTop, "Locate your Varnath installation",
                 kTitleSize, kThemeText, kLeftTop);
    const float h1 =
        paragraph(canvas, {x0 + kMargin, y0 + kIntroTop, x0 + kRight, y0 + kIntroBottom}, kIntro,
                  kIntroSize, kThemeText);
    // With the canvas's top at 0 and an intro 60 high, the privacy text starts at 206 + 60 + 4 =
    // 270. If that is 50 high, `c` is 270 + 50 + 20 = 340, the path box runs from 370 to 424 and
    // the message from 440 to 540.
    const float o = y0 + kIntroTop + h1 + kPrivacyGap;
    const float h2 = paragraph(canvas, {x0 + kMargin, o, x0 + kRight, o + kPrivacyHeight},
                               privacy_text(data_location), kTextSize, kThemeTextSecondary);
    const float c = o + h2 + kFieldGap;
    folder_help_card(canvas, {x0 + kCardLeft, c, x0 + kRight, y1 - kCardBottomRoom});

    field_label(canvas, x0 + kMargin, c, "Varnath folder", kTextSize, kThemeTextSecondary,
                kLeftTop);
    text_entry_box(canvas, {x0 + kMargin, c + kBoxTop, x0 + kBoxRight, c + kBoxBottom},
                   elide_path(canvas, path, kPathWidth));

    std::optional<SetupAction> action;
    // An open picker disables Browse and Import, so neither a second picker nor an import can be
    // asked for here meanwhile; the left button stays enabled.
    const Response browse = menu_button(
        canvas, "setup-browse", {x0 + kBrowseLeft, c + kBoxTop, x0 + kBrowseRight, c + kBoxBottom},
        choosing_folder ? "Choosing..." : "Browse...",
        {.enabled = folder_dialog_available && !choosing_folder}, kLabelSize);
    if (browse.clicked) {
        action = setup_action::Browse{};
    }

    const Rect message{x0 + kMargin, c + kMessageTop, x0 + kBrowseRight, c + kMessageBottom};
    // One area serves all three messages, so only the first that applies is drawn: an error hides
    // a note, and either hides the hint about the absent folder dialog.
    if (error) {
        paragraph(canvas, message, *error, kTextSize, kThemeError);
    } else if (note) {
        paragraph(canvas, message, *note, kTextSize, kThemeTextSecondary);
    } else if (!folder_dialog_available) {
        paragraph(canvas, message, kNoPicker, kTextSize, kThemeTextSecondary);
    }

    const Response left =
        menu_button(canvas, "setup-left",
                    {x0 + kMargin, y1 - kButtonsTop, x0 + kLeftButtonRight, y1 - kButtonsBottom},
                    reimport ? "Back" : "Quit", {}, kLabelSize);
    if (left.clicked) {
        // Both branches are spelled as SetupAction because Back and Quit are unrelated types, and
        // the conditional needs a common one.
        action = reimport ? SetupAction{setup_action::Back{}} : SetupAction{setup_action::Quit{}};
    }

    // Trimmed before the test, so a path of nothing but white space leaves Import disabled.
    const std::string_view trimmed = ron::trim_white_space(path);
    const Response import =
        menu_button(canvas, "setup-import", setup_right_button(canvas.canvas), "Import",
                    {.primary = true, .enabled = !trimmed.empty() && !choosing_folder}, kLabelSize);
    if (import.clicked) {
        // Copies the text, so the action does not depend on the caller's path staying unchanged.
        action = setup_action::Import{std::string(trimmed)};
    }
    return action;
}

}  // namespace kr::menu
