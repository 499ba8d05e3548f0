/*
 * Paints two tabs anew on each call and reports a click as a returned action or a call to the
 * host. The game data tab is stateless: it asks the host for its facts, lays them out on the
 * settings grid and hangs the folder help below. The mods tab works on a list kept in the menu
 * state, fetched from the host once and then edited in place. It settles the selection, takes the
 * clicks, paints, and only then applies at most one switch or move, so indices taken earlier in
 * the call still fit. The restart notice compares that edited list with the one the running game
 * uses.
 */
#include "menu/screens/options_data.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "menu/buttons.h"
#include "menu/panels.h"
#include "menu/screens/form_controls.h"
#include "menu/screens/options_grid.h"
#include "menu/screens/setup.h"
#include "menu/theme.h"
#include "platform/text_replace.h"

namespace kr::menu {
namespace {

constexpr float kLabelSize = 26.0f;

// ---- Game data ----

constexpr float kValueOffset = 340.0f;
constexpr float kValueSize = 24.0f;
constexpr float kReimportWidth = 220.0f;
constexpr float kReimportLabelSize = 20.0f;
// The button ends at 340 + 220 = 560 from the content's left, so the note starts 16 right of it.
constexpr float kReimportNoteOffset = 576.0f;
constexpr float kReimportNoteSize = 22.0f;
constexpr float kSeparatorTop = 222.0f;
// The folder help below the separator, from the content's top and left.
constexpr float kHelpTop = 236.0f;
constexpr float kHelpIndent = 18.0f;
constexpr float kHelpTitleSize = 22.0f;
constexpr float kFirstStepBelow = 32.0f;
constexpr float kStepTextIndent = 46.0f;
constexpr float kStepSize = 20.0f;
constexpr float kStepGap = 4.0f;
constexpr float kFolderRowsGap = 8.0f;
constexpr float kFolderRowsIndent = 28.0f;
constexpr float kHelpBarWidth = 4.0f;
constexpr Rgba kHelpBarTop = opaque(0xCEBD5A);
constexpr Rgba kHelpBarBottom = opaque(0x8D7F32);

// The index is the settings row. game_data_tab puts the values on rows 0 to 2 and the button on
// row 3 by number, so a new order here needs the same change there.
constexpr std::array<std::string_view, 4> kDataLabels{"Imported from", "Imported on", "Stored in",
                                                      "Game data"};
constexpr std::array<std::string_view, 3> kFolderSteps{
    "You need Varnath for Windows, installed.",
    "On Linux or macOS, install it with Wine (wine Setup.exe, or whatever the installer is "
    "called).",
    "Choose the folder that contains the \"game\" folder, not the installer."};

// ---- Mods ----

// The list panel's width from the content's left, its corner cut and the
// table's inset in it.
constexpr float kListWidth = 760.0f;
constexpr float kListCut = 4.0f;
constexpr float kTableInset = 2.0f;
// Mod names start at 70, clear of the On box's hit area, which runs from 12 to 48.
constexpr float kFirstColumn = 70.0f;
constexpr float kOnColumn = 16.0f;
constexpr float kRowHeight = 44.0f;
constexpr float kRowTextSize = 26.0f;
// The On box's hit area within a row, and the box painted in its middle.
constexpr float kOnHitLeft = 12.0f;
constexpr float kOnHitRight = 48.0f;
// The hit area is 36 wide and 44 high, so the centred box leaves 6 at each side and 10 above and
// below that still take a click.
constexpr float kOnBox = 24.0f;
constexpr float kEmptyInset = 24.0f;
constexpr float kEmptyHeight = 200.0f;
constexpr float kEmptySize = 22.0f;
// The details column, from the content's left.
constexpr float kDetailsLeft = 784.0f;
constexpr float kNameSize = 28.0f;
constexpr float kDetailSize = 20.0f;
constexpr float kParagraphGap = 6.0f;
constexpr float kButtonLabelSize = 25.0f;
constexpr float kButtonGap = 12.0f;
// "Restart now", from the canvas's top-left corner, left of Apply.
constexpr Rect kRestart{780.0f, 644.0f, 1020.0f, 698.0f};
constexpr float kRestartLabelSize = 26.0f;

// Two spaces part name and version; without a version the name stands alone, with no trailing
// blanks.
std::string mod_text(const ModEntry& entry) {
    return entry.version.empty() ? entry.name : entry.name + "  " + entry.version;
}

std::string kind_text(const ModEntry& entry) {
    const std::string kind = entry.affects_gameplay ? "Gameplay" : "Cosmetic";
    return entry.example ? kind + " · Example" : kind;
}

// Gives nothing both for a missing key and for a key that no entry has, so callers treat a
// vanished mod like no selection. With duplicate keys the first entry wins.
std::optional<std::size_t> entry_with_key(const std::vector<ModEntry>& entries,
                                          const std::optional<std::string>& key) {
    if (!key) {
        return std::nullopt;
    }
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const ModEntry& e) { return e.key == *key; });
    if (it == entries.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - entries.begin());
}

// While the enabled entries stand in front, this count is also the index of the first disabled
// one; switch_mod and the Move down button rely on that.
std::size_t enabled_count(const std::vector<ModEntry>& entries) {
    return static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [](const ModEntry& e) { return e.enabled; }));
}

// Switched on, a mod goes to the end of the enabled block; switched off, to
// the start of the others: the enabled block stays in front.
void switch_mod(std::vector<ModEntry>& entries, std::size_t index) {
    // The index must lie inside the list. Taking the entry out before counting keeps it from
    // counting itself. With A and B on, C and D off, switching D on counts 2 among the rest and
    // gives A, B, D, C; switching A off instead counts 1 and gives B, A, C, D.
    ModEntry entry = std::move(entries[index]);
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
    entry.enabled = !entry.enabled;
    const std::size_t at = enabled_count(entries);
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
}

std::array<float, 3> mod_columns(MenuCanvas& canvas, const std::vector<ModEntry>& entries,
                                 float width) {
    // The Kind column is given both plain words besides the real cells, so it is measured for
    // either kind even when the list is empty or holds one kind.
    std::array<ColumnSpec, 3> columns{ColumnSpec{"Mod", {}}, ColumnSpec{"Author", {}},
                                      ColumnSpec{"Kind", {"Gameplay", "Cosmetic"}}};
    for (const ModEntry& entry : entries) {
        columns[0].cells.push_back(mod_text(entry));
        columns[1].cells.push_back(entry.author);
        columns[2].cells.push_back(kind_text(entry));
    }
    const std::vector<float> x =
        column_positions(canvas, kFirstColumn, width, columns, 0, kRowTextSize);
    return {x[0], x[1], x[2]};
}

// The first row that the mods list showed, 0 before it was first shown.
std::size_t first_shown_mod(const MenuCanvas& canvas) {
    // The key must be the one mods_tab passes to selectable_list; with another, the On boxes would
    // no longer follow the scrolled rows.
    const std::optional<ListScroll> scrolled = saved_scroll_offset(canvas, "mods");
    return scrolled ? static_cast<std::size_t>(scrolled->first) : 0;
}

// The On box's hit area in the list's row `slot`.
Rect on_box_area(const Rect& rows, std::size_t slot) {
    // The slot counts from the top visible row, not from the start of the entries: slot 2 runs
    // from 88 to 132 below the top of the rows.
    const float top = rows.y0 + kRowHeight * static_cast<float>(slot);
    return {rows.x0 + kOnHitLeft, top, rows.x0 + kOnHitRight, top + kRowHeight};
}

// The selected entry's name, version and author, its kind and description.
void mod_details(MenuCanvas& canvas, const Rect& content, const ModEntry& entry) {
    const float left = content.x0 + kDetailsLeft;
    const float width = content.x1 - left;
    text_at(canvas, left, content.y0 + 14.0f, entry.name, kNameSize, kThemeText, width);
    // Joining just the parts that exist keeps a stray comma away when the version or the author is
    // missing.
    std::vector<std::string> parts;
    if (!entry.version.empty()) {
        parts.push_back("version " + entry.version);
    }
    if (!entry.author.empty()) {
        parts.push_back("by " + entry.author);
    }
    text_at(canvas, left, content.y0 + 46.0f, join_texts(parts, ", "), kDetailSize,
            kThemeTextSecondary, width);
    const float kind_top = content.y0 + 64.0f;
    // From here on, y is the top of the next paragraph: each one adds its painted height and a
    // gap, so a kind text that wraps pushes the rest down.
    float y =
        kind_top +
        paragraph(canvas, {left, kind_top, content.x1, content.y0 + 124.0f},
                  entry.affects_gameplay ? "Changes the game: everyone in a network game needs it."
                                         : "Cosmetic: other players need not have it.",
                  kDetailSize, entry.affects_gameplay ? kThemeWarning : kThemeTextSecondary) +
        kParagraphGap;
    if (entry.example) {
        y += paragraph(canvas, {left, y, content.x1, y + 60.0f},
                       "Example mod that ships with the game: copy its folder to your mods "
                       "folder to start your own (its README.md says how).",
                       kDetailSize, kThemeGold) +
             kParagraphGap;
    }
    // The description may run down to 244 above the content's bottom, which leaves 8 before the
    // restart notice at 236. The max keeps the rectangle from turning upside down when the texts
    // above already reach further.
    paragraph(canvas, {left, y, content.x1, std::max(content.y1 - 244.0f, y)}, entry.description,
              kDetailSize, kThemeText);
}

}  // namespace

std::optional<MenuAction> game_data_tab(MenuCanvas& canvas, const Rect& content, MenuHost& host) {
    // With no info the labels still show, the first two values read "not recorded", the third
    // stays blank and the button is disabled.
    const std::optional<GameDataInfo> info = host.game_data_info();
    for (std::size_t k = 0; k < kDataLabels.size(); ++k) {
        field_label(canvas, content.x0, settings_row_y(content, static_cast<int>(k)),
                    kDataLabels[k], kLabelSize, kThemeText, kLeftCentre);
    }
    // Takes a pointer to the member so that one check serves several fields. The view it returns
    // points into info or at a literal, so it must not outlive this call.
    const auto recorded = [&](const std::string GameDataInfo::*field) -> std::string_view {
        if (!info || (*info.*field).empty()) {
            return "not recorded";
        }
        return *info.*field;
    };
    const float value_x = content.x0 + kValueOffset;
    const float value_width = content.width() - kValueOffset;
    text_at(canvas, value_x, settings_row_y(content, 0), recorded(&GameDataInfo::source),
            kValueSize, kThemeText, value_width);
    text_at(canvas, value_x, settings_row_y(content, 1), recorded(&GameDataInfo::imported),
            kValueSize, kThemeText, value_width);
    if (info) {
        text_at(canvas, value_x, settings_row_y(content, 2), info->stored, kValueSize, kThemeText,
                value_width);
    }

    std::optional<MenuAction> result;
    const float y = settings_row_y(content, 3);
    // The button is 40 high, centred on the fourth row's line.
    const Rect reimport{value_x, y - 20.0f, value_x + kReimportWidth, y + 20.0f};
    ButtonFlags flags;
    flags.enabled = info.has_value();
    if (menu_button(canvas, "reimport", reimport, "Re-import...", flags, kReimportLabelSize)
            .clicked) {
        // The click is just noted here and returned at the end, so the rest of the tab is still
        // painted in this frame.
        result = ReimportGameData{};
    }
    text_at(canvas, content.x0 + kReimportNoteOffset, y,
            "Converts it again; the game restarts afterwards.", kReimportNoteSize,
            kThemeTextSecondary, content.width() - kReimportNoteOffset);

    const float line_y = content.y0 + kSeparatorTop;
    canvas.painter.line({content.x0, line_y}, {content.x1, line_y}, 1.0f, kThemeSeparator);

    const float top = content.y0 + kHelpTop;
    screen_title(canvas, content.x0 + kHelpIndent, top, "Which folder?", kHelpTitleSize, kThemeGold,
                 kLeftTop);
    // step_y is the top of the next step, below_steps the bottom of the last text without the gap.
    // With the help at 236 the first step stands at 268; if its text is 24 high, below_steps
    // becomes 292 and the next step starts at 296.
    float step_y = top + kFirstStepBelow;
    float below_steps = step_y;
    for (std::size_t i = 0; i < kFolderSteps.size(); ++i) {
        screen_title(canvas, content.x0 + kHelpIndent, step_y, std::to_string(i + 1) + ".",
                     kStepSize, kThemeGold, kLeftTop);
        const float height =
            paragraph(canvas, {content.x0 + kStepTextIndent, step_y, content.x1, content.y1},
                      kFolderSteps[i], kStepSize, kThemeText);
        below_steps = step_y + height;
        step_y += height + kStepGap;
    }
    const float bottom =
        default_folder_rows(canvas, {content.x0 + kHelpIndent, top, content.x1, content.y1},
                            below_steps + kFolderRowsGap, kFolderRowsIndent);
    // The bar is painted last because its length follows from the wrapped texts and folder rows
    // above; it is cut at the content's bottom.
    const Rect bar{content.x0, top, content.x0 + kHelpBarWidth, std::min(bottom, content.y1)};
    const Point corners[] = {
        {bar.x0, bar.y0}, {bar.x1, bar.y0}, {bar.x1, bar.y1}, {bar.x0, bar.y1}};
    gradient_polygon(canvas, corners, bar.y0, bar.y1, kHelpBarTop, kHelpBarBottom, false);
    return result;
}

std::optional<MenuAction> mods_tab(MenuCanvas& canvas, const Rect& content, MenuState& state,
                                   MenuHost& host) {
    // The host is asked only while the state holds no list, so later frames keep the edits made
    // here. If it has none to give, the tab stays empty and asks again on the next call.
    if (!state.mod_list) {
        state.mod_list = host.mods();
        if (!state.mod_list) {
            return std::nullopt;
        }
    }
    ModList& list = *state.mod_list;
    std::vector<ModEntry>& entries = list.entries;

    // The selection is stored by key, so it stays with its mod when the entries change places. A
    // key that is gone falls back to the first entry, and an empty list clears it.
    std::optional<std::size_t> selected = entry_with_key(entries, state.selected_mod);
    if (!selected) {
        selected = entries.empty() ? std::nullopt : std::optional<std::size_t>(0);
        state.selected_mod =
            entries.empty() ? std::nullopt : std::optional<std::string>(entries.front().key);
    }

    const Rect panel{content.x0, content.y0, content.x0 + kListWidth, content.y1};
    well_panel(canvas, panel, kListCut);
    const Rect table{panel.x0 + kTableInset, panel.y0 + kTableInset, panel.x1 - kTableInset,
                     panel.y1 - kTableInset};
    const std::array<float, 3> c = mod_columns(canvas, entries, table.width());
    const std::array<HeaderColumn, 4> header{
        HeaderColumn{kOnColumn, "On"}, HeaderColumn{c[0], "Mod"}, HeaderColumn{c[1], "Author"},
        HeaderColumn{c[2], "Kind"}};
    const Rect rows = table_header_row(canvas, table, header);
    // The extra 1 forgives a height just short of whole rows: 439.5 gives 440.5 / 44 = 10.01, so
    // 10 rows and not 9.
    const auto shown = static_cast<std::size_t>(std::floor((rows.height() + 1.0f) / kRowHeight));

    // The On boxes sit on the list's rows, and the toolkit hands the pointer
    // to the first rectangle registered under it: the boxes are registered
    // before the rows so that a click on a box switches the mod instead of
    // selecting its row. They stand where the rows stood in the last frame.
    const std::size_t was_first = first_shown_mod(canvas);
    // boxes[j] belongs to entries[was_first + j]. The widget is named by the mod's key rather than
    // its row, so its identity moves with the mod.
    std::vector<Response> boxes;
    for (std::size_t i = was_first; i < entries.size() && i - was_first < shown; ++i) {
        boxes.push_back(interact_hashed(canvas, "modon", entries[i].key,
                                        on_box_area(rows, i - was_first), true));
    }
    std::optional<std::size_t> switch_asked;
    for (std::size_t j = 0; j < boxes.size() && !switch_asked; ++j) {
        if (boxes[j].clicked) {
            switch_asked = was_first + j;
        }
    }

    const ListPick pick = selectable_list(canvas, "mods", rows, mod_table_rows(entries, c),
                                          selected, kRowHeight, kRowTextSize);
    // Updating the local index as well as the stored key makes the details and buttons below show
    // the clicked mod in this same frame.
    if (pick.clicked && *pick.clicked < entries.size()) {
        selected = pick.clicked;
        state.selected_mod = entries[*pick.clicked].key;
    }

    // Painted over the rows the list shows now; a box is lit by the pointer
    // only while the rows stayed in place.
    const std::size_t first = first_shown_mod(canvas);
    for (std::size_t i = first; i < entries.size() && i - first < shown; ++i) {
        const std::size_t j = i - first;
        const bool hovered = first == was_first && j < boxes.size() && boxes[j].hovered;
        check_box(canvas, centred_in(on_box_area(rows, j), kOnBox, kOnBox), entries[i].enabled,
                  hovered);
    }

    if (entries.empty()) {
        paragraph(canvas,
                  {rows.x0 + kEmptyInset, rows.y0 + kEmptyInset, rows.x1 - kEmptyInset,
                   rows.y0 + kEmptyInset + kEmptyHeight},
                  "No mods installed. A mod is a folder in " + list.folder +
                      " that holds replacement files laid out like the game data (models/, "
                      "sound/, missions/, ...).",
                  kEmptySize, kThemeTextSecondary);
    }

    const float left = content.x0 + kDetailsLeft;
    const float width = content.x1 - left;
    const float middle = left + (width - kButtonGap) / 2.0f;
    bool moved = false;
    if (selected) {
        const std::size_t at = *selected;
        const ModEntry& entry = entries[at];
        mod_details(canvas, content, entry);
        // The button call stands first in the condition, so it is painted in every case; its click
        // is dropped if an On box was already clicked, which keeps it to one switch a frame.
        if (menu_button(canvas, "modtoggle",
                        {left, content.y1 - 174.0f, content.x1, content.y1 - 124.0f},
                        entry.enabled ? "Disable" : "Enable", {}, kButtonLabelSize)
                .clicked &&
            !switch_asked) {
            switch_asked = at;
        }
        // Moves stay inside the enabled block in front. With 3 enabled, the entry at 2 cannot go
        // down, as 2 + 1 < 3 is false, and the one at 0 cannot go up. These flags also keep the
        // swaps below within the list.
        const std::size_t on = enabled_count(entries);
        ButtonFlags up;
        up.enabled = entry.enabled && at > 0;
        ButtonFlags down;
        down.enabled = entry.enabled && at + 1 < on;
        const bool up_clicked =
            menu_button(canvas, "modup", {left, content.y1 - 112.0f, middle, content.y1 - 62.0f},
                        "Move up", up, kButtonLabelSize)
                .clicked;
        const bool down_clicked =
            menu_button(canvas, "moddown",
                        {middle + kButtonGap, content.y1 - 112.0f, content.x1, content.y1 - 62.0f},
                        "Move down", down, kButtonLabelSize)
                .clicked;
        // After a swap the reference entry names the other mod, as it is bound to the position, so
        // it must not be read below. The selection needs no update, being held by key.
        if (up_clicked) {
            std::swap(entries[at - 1], entries[at]);
            moved = true;
        } else if (down_clicked) {
            std::swap(entries[at], entries[at + 1]);
            moved = true;
        }
    }
    if (menu_button(canvas, "modfolder", {left, content.y1 - 50.0f, content.x1, content.y1},
                    "Open mods folder", {}, kButtonLabelSize)
            .clicked) {
        host.open_mods_folder();
    }

    // A move wins over a switch asked in the same frame, because the switch's index was taken
    // before the swap and might now mean another mod. Both happen after the rows are painted, so
    // the list shows the new order in the next frame.
    if (switch_asked && !moved) {
        switch_mod(entries, *switch_asked);
    }
    if (switch_asked || moved) {
        // The host gets the whole list of enabled keys in order, not the single change.
        host.set_enabled_mods(enabled_mod_names(entries));
    }

    std::optional<MenuAction> result;
    const Rect notice{left, content.y1 - 236.0f, content.x1, content.y1 - 184.0f};
    // Tested after the change above, so the notice and the button react in the frame of the click,
    // and go again once the enabled mods match the active ones.
    if (mods_need_restart(list)) {
        paragraph(canvas, notice, "Changes apply when the game restarts.", kDetailSize,
                  kThemeWarning);
        // This button lies outside the tab's content: its rectangle is measured from the canvas's
        // corner and moved there.
        if (menu_button(canvas, "modrestart",
                        translate(kRestart, {canvas.canvas.x0, canvas.canvas.y0}), "Restart now",
                        {}, kRestartLabelSize)
                .clicked) {
            result = Restart{};
        }
    } else {
        paragraph(canvas, notice, "Lower in the list wins when two mods change the same file.",
                  kDetailSize, kThemeTextSecondary);
    }
    return result;
}

bool mods_need_restart(const ModList& list) {
    // Switching a mod off and on again may still ask for a restart. With A and B active, A goes
    // off and comes back behind B, and B, A differs from A, B.
    return enabled_mod_names(list.entries) != list.active;
}

std::vector<std::string> enabled_mod_names(const std::vector<ModEntry>& entries) {
    std::vector<std::string> names;
    for (const ModEntry& entry : entries) {
        if (entry.enabled) {
            names.push_back(entry.key);
        }
    }
    return names;
}

std::vector<ListRow> mod_table_rows(const std::vector<ModEntry>& entries,
                                    const std::array<float, 3>& offsets) {
    // One row per entry in the same order, since mods_tab uses the clicked row's index directly as
    // the entry's index.
    std::vector<ListRow> rows;
    rows.reserve(entries.size());
    for (const ModEntry& entry : entries) {
        rows.push_back(
            {{{mod_text(entry), offsets[0], entry.enabled ? kThemeText : kThemeTextSecondary},
              {entry.author, offsets[1], kThemeTextSecondary},
              {kind_text(entry), offsets[2],
               entry.affects_gameplay ? kThemeWarning : kThemeTextSecondary}}});
    }
    return rows;
}

}  // namespace kr::menu
