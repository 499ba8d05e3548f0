/*
 * Runs two dialogs one frame at a time: an editor for the list of master servers and a password
 * prompt that ends in a join. Each frame function moves its record out of the menu state, applies
 * the typed keys, draws a page that only notes requests, then carries out at most one of them.
 * Putting the record back is what keeps a dialog open, so a return without that step closes it. A
 * changed master list goes to the host first and the browser's list is refreshed after it.
 */
#include "menu/screens/online_dialogs.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "menu/buttons.h"
#include "menu/panels.h"
#include "menu/screens/form_controls.h"
#include "menu/theme.h"
#include "platform/ip_text.h"
#include "platform/utf8.h"
#include "ron/reader.h"

namespace kr::menu {

namespace {

constexpr float kButtonLabelSize = 25.0f;

// ---- The master-servers dialog ----

constexpr std::size_t kRowLimit = 63;
// The dialog offers no seventh row.
constexpr std::size_t kMostRows = 6;
constexpr float kMasterWidth = 720.0f;
constexpr float kMasterHeight = 586.0f;
constexpr float kExplainSize = 20.0f;
// The first row's top below the content's top, and the step between rows.
constexpr float kRowsTop = 40.0f;
// Leaves 8 units between rows. The sixth row runs from 40 + 5 * 56 = 320 to 368 below the
// content's top.
constexpr float kRowStep = 56.0f;
constexpr float kRowHeight = 48.0f;
// The field leaves room at its right for the remove square.
constexpr float kFieldRightGap = 62.0f;
// With the field ending 62 short of the right edge, 14 units stay free between it and the square.
constexpr float kRemoveSide = 48.0f;
// The X on the remove square: half its span, and its stroke.
constexpr float kCrossHalf = 8.0f;
constexpr float kCrossWidth = 3.0f;
constexpr float kRemoveLabelSize = 22.0f;
constexpr float kAddWidth = 160.0f;
constexpr float kAddHeight = 44.0f;
constexpr float kAddLabelSize = 22.0f;
// The hint sits beside "+ Add", centred on the rows' line.
constexpr float kHintLeft = 180.0f;
// Half of kAddHeight, so the hint is level with the middle of "+ Add"; change the two together.
constexpr float kHintCentre = 22.0f;
constexpr float kHintSize = 20.0f;

// ---- The password dialog ----

constexpr std::size_t kPasswordLimit = 16;
constexpr float kPasswordWidth = 660.0f;
constexpr float kPasswordHeight = 340.0f;
constexpr float kNeedsSize = 22.0f;
constexpr float kAddressCentre = 28.0f;
constexpr float kAddressSize = 20.0f;
constexpr float kFieldTop = 64.0f;
constexpr float kFieldBottom = 114.0f;

// Takes off one prefix at most and answers a view into the caller's text. "Ip:host" keeps its
// prefix, and valid_master_entry then refuses it because "host" is no port number.
std::string_view without_ip_prefix(std::string_view entry) {
    // Only these two spellings: the ones the engine and players write.
    if (entry.starts_with("IP:") || entry.starts_with("ip:")) {
        entry.remove_prefix(3);
    }
    return entry;
}

// Steps by decoded characters rather than bytes, so white space of several bytes is found too. The
// comma counts because joined_entries separates entries with it.
bool has_white_space_or_comma(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Decoded d = decode_utf8(text, pos);
        if (d.cp == U',' || is_white_space(d.cp)) {
            return true;
        }
        pos += d.len;
    }
    return false;
}

// Gives "a, b:1" for "a" and "b:1", and an empty string for no entries. Entries must not be empty:
// the separator depends on text being there already.
std::string joined_entries(const std::vector<std::string>& entries) {
    std::string out;
    for (const std::string& entry : entries) {
        if (!out.empty()) {
            out += ", ";
        }
        out += entry;
    }
    return out;
}

// Saves a valid list and closes; an invalid entry keeps the dialog open
// with the hint. True when the dialog closed.
bool save_master_list(MasterServersDialog& dialog, MenuState& state, MenuHost& host) {
    // Blank rows are dropped before the check, so a dialog of blank rows alone passes and saves an
    // empty list.
    const std::vector<std::string> entries = nonblank_trimmed_entries(dialog.rows);
    if (!std::all_of(entries.begin(), entries.end(),
                     [](const std::string& e) { return valid_master_entry(e); })) {
        dialog.show_hint = true;
        return false;
    }
    dialog.show_hint = false;
    const std::string list = joined_entries(entries);
    // The joined texts are compared, so saving an unchanged list closes the dialog without
    // starting a new search.
    if (list != host.master_servers()) {
        host.set_master_servers(list);
        // Must follow the setter: the refresh asks the host for the list again to decide whether
        // there is anyone to search.
        refresh_browser_list(state, host);
    }
    return true;
}

void remove_cross(MenuCanvas& canvas, const Rect& square, bool hovered) {
    const Point c = centre_of(square);
    const Rgba colour = hovered ? kThemeGold : kThemeTextSecondary;
    canvas.painter.line({c.x - kCrossHalf, c.y - kCrossHalf}, {c.x + kCrossHalf, c.y + kCrossHalf},
                        kCrossWidth, colour);
    canvas.painter.line({c.x - kCrossHalf, c.y + kCrossHalf}, {c.x + kCrossHalf, c.y - kCrossHalf},
                        kCrossWidth, colour);
}

}  // namespace

std::vector<std::string> nonblank_trimmed_entries(const std::vector<std::string>& rows) {
    std::vector<std::string> out;
    for (const std::string& row : rows) {
        const std::string_view trimmed = ron::trim_white_space(row);
        if (!trimmed.empty()) {
            out.emplace_back(trimmed);
        }
    }
    return out;
}

bool valid_master_entry(std::string_view entry) {
    const std::string_view rest = without_ip_prefix(entry);
    // Tested after the prefix is gone, so "IP:" alone is refused.
    if (rest.empty() || has_white_space_or_comma(rest)) {
        return false;
    }
    if (rest.starts_with('[')) {
        // The one way to write an IPv6 master, with its port.
        const std::optional<platform::SocketAddressText> address =
            platform::parse_socket_address_text(rest);
        return address && address->ip.v6;
    }
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) {
        return true;
    }
    // The first colon splits host from port, and all that follows must be a number up to 65535.
    // "host:28100" passes, ":28100" has no host, "host:70000" is too large, and a bare "fe80::1"
    // fails because ":1" is no number.
    return colon > 0 && platform::parse_unsigned_decimal(rest.substr(colon + 1), 65535).has_value();
}

bool master_list_blank(std::string_view list) {
    return ron::trim_white_space(list).empty();
}

void refresh_browser_list(MenuState& state, MenuHost& host) {
    state.find_failed.reset();
    // The master list matters only to an internet search; with browse_internet off the search
    // starts even when the list is blank.
    if (state.browse_internet && master_list_blank(host.master_servers())) {
        return;
    }
    host.refresh_servers();
}

// Changes nothing in the dialog but the focus. Rows are added and removed by master_servers_dialog
// after the page returns, so the indices used while drawing stay valid.
void master_servers_page(MenuCanvas& canvas, MasterServersDialog& dialog,
                         MasterServersRequests& requests) {
    const DialogFrame frame = dialog_title(canvas, kMasterWidth, kMasterHeight, "Master servers");
    const Rect& c = frame.content;
    field_label(canvas, c.x0, c.y0,
                "Each lists internet games; servers you host register with all of them.",
                kExplainSize, kThemeTextSecondary, kLeftTop);
    const std::size_t n = dialog.rows.size();
    for (std::size_t i = 0; i < n; ++i) {
        const float y = c.y0 + kRowsTop + kRowStep * static_cast<float>(i);
        const Rect field{c.x0, y, c.x1 - kFieldRightGap, y + kRowHeight};
        if (entry_field(canvas, "master" + std::to_string(i), field, dialog.rows[i],
                        "host or host:port", i == dialog.focus, false)) {
            // This row has been drawn already, so its focus shows from the next frame.
            dialog.focus = i;
        }
        const Rect square{c.x1 - kRemoveSide, y, c.x1, y + kRowHeight};
        const Response remove =
            menu_button_indexed(canvas, "master-x", i, square, "", ButtonFlags{}, kRemoveLabelSize);
        remove_cross(canvas, square, remove.hovered);
        if (remove.clicked) {
            requests.remove = i;
        }
    }
    // The top of the row after the last: 152 below the content's top with two rows. The hint uses
    // it too, even at six rows when "+ Add" is gone.
    const float y = c.y0 + kRowsTop + kRowStep * static_cast<float>(n);
    if (n < kMostRows &&
        menu_button(canvas, "master-add", {c.x0, y, c.x0 + kAddWidth, y + kAddHeight}, "+ Add",
                    ButtonFlags{}, kAddLabelSize)
            .clicked) {
        requests.add = true;
    }
    if (dialog.show_hint) {
        text_at(canvas, c.x0 + kHintLeft, y + kHintCentre,
                "Use host or host:port (port 28100 if left out)", kHintSize, kThemeError,
                c.width() - kHintLeft);
    }
    if (menu_button(canvas, "master-cancel", dialog_button(frame, 330.0f, 160.0f), "Cancel",
                    ButtonFlags{}, kButtonLabelSize)
            .clicked) {
        requests.cancel = true;
    }
    if (menu_button(canvas, "master-save", dialog_button(frame, 140.0f, 0.0f), "Save",
                    ButtonFlags{.primary = true}, kButtonLabelSize)
            .clicked) {
        requests.save = true;
    }
}

std::optional<MenuAction> master_servers_dialog(MenuCanvas& canvas, MenuState& state,
                                                MenuHost& host) {
    if (!state.master_dialog) {
        return std::nullopt;
    }
    MasterServersDialog dialog = std::move(*state.master_dialog);
    // Moving from an optional leaves it engaged, so the reset is what marks the dialog closed
    // until the record is put back.
    state.master_dialog.reset();
    const std::size_t n = dialog.rows.size();
    // A removal in the frame before can leave the focus past the end: focus 2 with two rows left
    // becomes 1. Without this the typed text would index outside the rows.
    dialog.focus = n == 0 ? 0 : std::min(dialog.focus, n - 1);

    MasterServersRequests requests;
    if (n > 0) {
        TypedKeys keys;
        apply_typed_text(canvas, dialog.rows[dialog.focus], kRowLimit, keys);
        requests.save = keys.enter;
        requests.cancel = keys.escape;
        if (keys.tab) {
            // Wraps around: from row 2 of three, (2 + 1) % 3 gives row 0.
            dialog.focus = (dialog.focus + 1) % n;
        }
    } else {
        // With no row there is no text to type into, so the two keys are read directly. Enter then
        // saves an empty list.
        requests.cancel = canvas.ui.key_pressed(MenuKey::Escape);
        requests.save = canvas.ui.key_pressed(MenuKey::Enter);
    }
    master_servers_page(canvas, dialog, requests);

    // Cancel wins over any other request of the same frame. The edits lived only in the local
    // record, so the host's list stays as it was.
    if (requests.cancel) {
        return std::nullopt;
    }
    if (requests.remove && *requests.remove < dialog.rows.size()) {
        dialog.rows.erase(dialog.rows.begin() + static_cast<std::ptrdiff_t>(*requests.remove));
        // The refused entry may be the one just removed, so the hint goes until the next failed
        // save.
        dialog.show_hint = false;
    } else if (requests.add) {
        dialog.rows.emplace_back();
        dialog.focus = dialog.rows.size() - 1;
    } else if (requests.save && save_master_list(dialog, state, host)) {
        return std::nullopt;
    }
    // Reached when nothing was asked for, after a removal or an added row, and after a refused
    // save, whose hint appears in the next frame.
    state.master_dialog = std::move(dialog);
    return std::nullopt;
}

void password_page(MenuCanvas& canvas, std::string_view address, std::string_view password,
                   PasswordRequests& requests) {
    const DialogFrame frame = dialog_title(canvas, kPasswordWidth, kPasswordHeight, "Password");
    const Rect& c = frame.content;
    field_label(canvas, c.x0, c.y0, "This server needs a password.", kNeedsSize,
                kThemeTextSecondary, kLeftTop);
    text_at(canvas, c.x0, c.y0 + kAddressCentre, address, kAddressSize, kThemeTextDim, c.width());
    // The prompt's one field is always drawn as focused.
    entry_field(canvas, "pw", {c.x0, c.y0 + kFieldTop, c.x1, c.y0 + kFieldBottom}, password, "",
                true, true);
    if (menu_button(canvas, "pw-cancel", dialog_button(frame, 330.0f, 160.0f), "Cancel",
                    ButtonFlags{}, kButtonLabelSize)
            .clicked) {
        requests.cancel = true;
    }
    if (menu_button(canvas, "pw-ok", dialog_button(frame, 140.0f, 0.0f), "Join",
                    ButtonFlags{.primary = true}, kButtonLabelSize)
            .clicked) {
        requests.join = true;
    }
}

std::optional<MenuAction> password_dialog(MenuCanvas& canvas, MenuState& state) {
    if (!state.password_prompt) {
        return std::nullopt;
    }
    PendingJoin pending = std::move(*state.password_prompt);
    state.password_prompt.reset();
    TypedKeys keys;
    // Tab has no other field to go to.
    apply_typed_text(canvas, pending.password, kPasswordLimit, keys);
    // The keys fill the requests before the page runs; the page only sets flags to true, so a key
    // press is never lost.
    PasswordRequests requests{.cancel = keys.escape, .join = keys.enter};
    password_page(canvas, pending.address, pending.password, requests);

    // Checked before the join, so Escape and Enter in one frame cancel.
    if (requests.cancel) {
        return std::nullopt;
    }
    if (requests.join) {
        // The team is read from the menu state at this moment, while address and password come
        // from the prompt's record.
        return Join{std::move(pending.address), std::move(pending.password), state.join_team};
    }
    state.password_prompt = std::move(pending);
    return std::nullopt;
}

}  // namespace kr::menu
