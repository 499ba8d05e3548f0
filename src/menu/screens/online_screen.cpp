#include "menu/screens/online_screen.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "menu/buttons.h"
#include "menu/display_text.h"
#include "menu/panels.h"
#include "menu/screens/form_controls.h"
#include "menu/screens/host_tab.h"
#include "menu/screens/online_details.h"
#include "menu/screens/online_dialogs.h"
#include "menu/screens/online_list.h"
#include "menu/theme.h"
#include "platform/ascii.h"
#include "ron/reader.h"

namespace kr::menu {

namespace {

// Offsets from the canvas's top-left corner.
constexpr Rect kPanel{40.0f, 168.0f, 1240.0f, 626.0f};
constexpr float kPanelInset = 16.0f;

constexpr Rect kSource{56.0f, 184.0f, 296.0f, 216.0f};
constexpr Point kState{832.0f, 200.0f};
constexpr float kStateSize = 20.0f;
// A failed Find's text keeps to the right half of the space beside the
// source choice, so the title or subtitle keeps the left half.
constexpr float kStateMostWidth = 258.0f;
constexpr Point kTitle{316.0f, 200.0f};
constexpr float kTitleSize = 20.0f;
constexpr float kSubtitleSize = 18.0f;
constexpr float kSubtitleGap = 20.0f;
constexpr Rect kMasters{752.0f, 132.0f, 1224.0f, 164.0f};
constexpr float kMastersLabelSize = 16.0f;
constexpr Point kMastersText{766.0f, 148.0f};
constexpr float kMastersTextSize = 20.0f;
constexpr float kMastersTextWidth = 444.0f;

constexpr Rect kList{56.0f, 228.0f, 832.0f, 558.0f};
constexpr Point kAddressLabel{56.0f, 590.0f};
constexpr float kAddressLabelSize = 20.0f;
constexpr Rect kAddressField{152.0f, 570.0f, 412.0f, 610.0f};
constexpr std::size_t kAddressLimit = 63;
constexpr Rect kFind{422.0f, 571.0f, 518.0f, 609.0f};
constexpr Rect kJoinAddress{526.0f, 571.0f, 622.0f, 609.0f};
constexpr float kAddressButtonSize = 20.0f;
constexpr Rect kRecent{638.0f, 570.0f, 832.0f, 590.0f};
constexpr std::size_t kRecentRows = 2;
constexpr float kRecentSize = 18.0f;

constexpr float kDividerX = 842.0f;
constexpr float kDividerTop = 184.0f;
constexpr float kDividerBottom = 610.0f;
constexpr Point kServerHeading{852.0f, 200.0f};
constexpr float kServerHeadingSize = 22.0f;
constexpr Rect kDetailsTabs{968.0f, 184.0f, 1224.0f, 216.0f};

// The team choice is centred with its label between Back and Refresh.
constexpr float kBackRight = 240.0f;
constexpr float kRefreshLeft = 800.0f;
constexpr float kTeamWidth = 300.0f;
constexpr float kTeamHeight = 32.0f;
constexpr float kTeamTop = 655.0f;
constexpr float kTeamLabelGap = 12.0f;
constexpr float kTeamLabelY = 671.0f;
constexpr float kTeamLabelSize = 22.0f;

constexpr Rect kBack{40.0f, 644.0f, 240.0f, 698.0f};
constexpr Rect kRefresh{800.0f, 644.0f, 1000.0f, 698.0f};
constexpr Rect kJoin{1020.0f, 644.0f, 1240.0f, 698.0f};
constexpr float kBottomLabelSize = 26.0f;

constexpr Rgba kDividerShadow{0, 0, 0, 120};
constexpr Rgba kDividerLight = opaque(0x4B4F4A);

constexpr std::string_view kSearchingText = "Searching...";

EmptyListMessage empty_list_message(bool no_master, bool searching, bool internet) {
    if (no_master) {
        return {"No master server set: add one at the top right to list internet games.",
                "A master server lists games on the internet (run your own: korvel --master)."};
    }
    if (searching) {
        return {internet ? "Asking the master server..." : "Looking for servers on your network...",
                ""};
    }
    return {internet ? "No internet servers listed. Refresh, or join one by its address."
                     : "No servers found. Refresh, or join one by its address.",
            ""};
}

std::string masters_button_text(const std::vector<std::string>& entries) {
    if (entries.empty()) {
        return "Master servers: none";
    }
    std::string text = "Master servers: " + sanitize_one_line(entries.front());
    if (entries.size() > 1) {
        text += " (+" + std::to_string(entries.size() - 1) + ")";
    }
    return text;
}

// The search state, or a failed Find in its place, and what lies left of
// it: the LAN title, or the masters button with its text and the
// subtitle. True when the masters button was clicked.
bool source_heading(MenuCanvas& canvas, const MenuState& state, const Point& o,
                    const std::vector<std::string>& masters, bool searching, bool no_master) {
    const Point at{o.x + kState.x, o.y + kState.y};
    if (state.find_failed) {
        const std::string failed =
            elide_end(canvas, "Cannot find " + sanitize_one_line(*state.find_failed), kStateSize,
                      kStateMostWidth);
        field_label(canvas, at.x, at.y, failed, kStateSize, kThemeError, kRightCentre);
    } else if (searching) {
        field_label(canvas, at.x, at.y, kSearchingText, kStateSize, kThemeWarning, kRightCentre);
    }
    if (!state.browse_internet) {
        screen_title(canvas, o.x + kTitle.x, o.y + kTitle.y, "Servers on your network", kTitleSize,
                     kThemeTextSecondary, kLeftCentre);
        return false;
    }
    const bool masters_clicked =
        menu_button(canvas, "masters", translate(kMasters, o), "", ButtonFlags{}, kMastersLabelSize)
            .clicked;
    text_at(canvas, o.x + kMastersText.x, o.y + kMastersText.y, masters_button_text(masters),
            kMastersTextSize, kThemeText, kMastersTextWidth);
    float state_width = measure_text(canvas, kSearchingText, kStateSize);
    if (state.find_failed) {
        state_width = std::max(state_width, kStateMostWidth);
    }
    text_at(canvas, o.x + kTitle.x, o.y + kTitle.y,
            no_master ? "No master server set" : "Games listed by the master servers",
            kSubtitleSize, kThemeTextDim, kState.x - state_width - kSubtitleGap - kTitle.x);
    return masters_clicked;
}

const ServerRow* selected_row(const std::vector<ServerRow>& rows, const MenuState& state) {
    if (!state.selected_server) {
        return nullptr;
    }
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const ServerRow& row) {
        return row.address == *state.selected_server;
    });
    return it == rows.end() ? nullptr : &*it;
}

// Joins the selected server, asking for its password first when it has
// one; a server of another version is never joined.
void join_selected(const ServerRow* row, MenuState& state, std::optional<MenuAction>& result) {
    if (row == nullptr || !row->compatible) {
        return;
    }
    if (row->needs_password) {
        state.password_prompt = PendingJoin{row->address, ""};
        return;
    }
    result = Join{row->address, "", is_team_mode(*row) ? state.join_team : TeamChoice::Auto};
}

// The team choice beside the label "Team", centred between Back and
// Refresh.
void team_choice(MenuCanvas& canvas, MenuState& state, const Point& o) {
    const float tw = measure_text(canvas, "Team", kTeamLabelSize);
    const float x0 =
        (kBackRight + kRefreshLeft - (tw + kTeamLabelGap) - kTeamWidth) / 2.0f + tw + kTeamLabelGap;
    field_label(canvas, o.x + x0 - kTeamLabelGap, o.y + kTeamLabelY, "Team", kTeamLabelSize,
                kThemeTextSecondary, kRightCentre);
    static const std::array<std::string, 3> kTeams{"Auto", "Green", "Blue"};
    const auto current = static_cast<std::size_t>(state.join_team);
    const std::optional<std::size_t> chosen = option_row(
        canvas, "jteam", translate({x0, kTeamTop, x0 + kTeamWidth, kTeamTop + kTeamHeight}, o),
        kTeams, current);
    if (chosen && *chosen != current) {
        state.join_team = static_cast<TeamChoice>(*chosen);
    }
}

}  // namespace

bool is_team_mode(const ServerRow& row) {
    return starts_with_ignore_ascii_case(row.mode, "team");
}

std::vector<std::string> master_list_entries(std::string_view list) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = list.find(',', from);
        pieces.emplace_back(
            list.substr(from, comma == std::string_view::npos ? list.npos : comma - from));
        if (comma == std::string_view::npos) {
            break;
        }
        from = comma + 1;
    }
    return nonblank_trimmed_entries(pieces);
}

std::optional<MenuAction> online_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host) {
    const Point o{canvas.canvas.x0, canvas.canvas.y0};
    const Rect panel = translate(kPanel, o);
    const Rect content = chamfered_panel(canvas, panel, kPanelInset);
    static const std::array<std::string, 2> kTabs{"Join", "Host"};
    if (const auto clicked =
            tab_bar(canvas, "otab", kTabs, state.online_tab == 1 ? 1 : 0, {panel.x0, panel.y0})) {
        state.online_tab = *clicked == 1 ? 1 : 0;
        state.browser_focus = 255;
    }
    // Taken on either tab: the refused join was asked for on the browser,
    // but its answer may come while the Host tab is up.
    if (std::optional<std::string> notice = host.take_online_notice()) {
        state.password_prompt = PendingJoin{std::move(*notice), ""};
    }
    if (state.online_tab == 1) {
        return host_tab(canvas, state, host, content);
    }
    return server_browser(canvas, state, host, content);
}

std::optional<MenuAction> server_browser(MenuCanvas& canvas, MenuState& state, MenuHost& host,
                                         const Rect&) {
    const Point o{canvas.canvas.x0, canvas.canvas.y0};
    const bool enabled = !canvas.covered;
    std::optional<MenuAction> result;

    if (!state.browser_started) {
        state.browser_started = true;
        host.set_browser_source(state.browse_internet ? 1 : 0);
        refresh_browser_list(state, host);
    }

    bool address_enter = false;
    if (enabled && state.browser_focus == 0) {
        TypedKeys keys;
        apply_typed_text(canvas, state.address_text, kAddressLimit, keys);
        address_enter = keys.enter;
        if (keys.escape || keys.tab) {
            state.browser_focus = 255;
            state.key_taken = true;
        }
    }

    static const std::array<std::string, 2> kSources{"Internet", "LAN"};
    const std::size_t source = state.browse_internet ? 0 : 1;
    if (const auto chosen = option_row(canvas, "source", translate(kSource, o), kSources, source);
        chosen && *chosen != source) {
        state.browse_internet = *chosen == 0;
        state.selected_server.reset();
        host.set_browser_source(state.browse_internet ? 1 : 0);
        refresh_browser_list(state, host);
    }

    const std::string master_list = host.master_servers();
    const bool no_master = state.browse_internet && master_list_blank(master_list);

    const std::vector<ServerRow>& rows = sorted_server_rows(state, host);
    keep_selection(rows, state.selected_server);

    const bool searching = host.browser_searching();
    const std::vector<std::string> masters = master_list_entries(master_list);
    if (source_heading(canvas, state, o, masters, searching, no_master)) {
        state.master_dialog =
            MasterServersDialog{masters.empty() ? std::vector<std::string>{""} : masters, 0, false};
    }

    const ListPick pick =
        server_list_table(canvas, state, rows, translate(kList, o),
                          empty_list_message(no_master, searching, state.browse_internet));
    if (pick.clicked) {
        state.browser_focus = 255;
    }
    const ServerRow* row = selected_row(rows, state);
    if (pick.double_click && row != nullptr) {
        join_selected(row, state, result);
    }

    // The address row.
    screen_title(canvas, o.x + kAddressLabel.x, o.y + kAddressLabel.y, "Address", kAddressLabelSize,
                 kThemeTextSecondary, kLeftCentre);
    const Rect field = translate(kAddressField, o);
    if (entry_field(canvas, "addr", field, state.address_text, "host or host:port",
                    state.browser_focus == 0, false)) {
        state.browser_focus = 0;
    }
    const std::string typed_address(ron::trim_white_space(state.address_text));
    const ButtonFlags address_buttons{.enabled = !typed_address.empty()};
    if (menu_button(canvas, "find", translate(kFind, o), "Find", address_buttons,
                    kAddressButtonSize)
            .clicked) {
        state.find_failed.reset();
        if (!host.find_server(typed_address)) {
            state.find_failed = typed_address;
        }
    }
    const bool join_address = menu_button(canvas, "join-addr", translate(kJoinAddress, o), "Join",
                                          address_buttons, kAddressButtonSize)
                                  .clicked;
    if (join_address || (address_enter && state.browser_focus == 0 && !typed_address.empty())) {
        state.browser_focus = 255;
        result = Join{typed_address, "", state.join_team};
    }

    const std::vector<std::string> recent = host.recent_servers();
    bool recent_taken = false;
    for (std::size_t k = 0; k < std::min(recent.size(), kRecentRows); ++k) {
        const float dy = kRecent.height() * static_cast<float>(k);
        const Rect slot = translate({kRecent.x0, kRecent.y0 + dy, kRecent.x1, kRecent.y1 + dy}, o);
        const Response response = interact_id(canvas, "recent", k, slot, true);
        text_at(canvas, slot.x0, centre_of(slot).y, sanitize_one_line(recent[k]), kRecentSize,
                response.hovered ? kThemeGold : kThemeTextSecondary, slot.width());
        if (response.clicked) {
            state.address_text = recent[k];
            state.browser_focus = 0;
            recent_taken = true;
        }
    }

    if (state.browser_focus != 255 && !recent_taken && canvas.ui.button_released() &&
        !pointer_inside(canvas, field)) {
        state.browser_focus = 255;
    }

    canvas.painter.line({o.x + kDividerX, o.y + kDividerTop},
                        {o.x + kDividerX, o.y + kDividerBottom}, 1.0f, kDividerShadow);
    canvas.painter.line({o.x + kDividerX + 1.0f, o.y + kDividerTop},
                        {o.x + kDividerX + 1.0f, o.y + kDividerBottom}, 1.0f, kDividerLight);
    screen_title(canvas, o.x + kServerHeading.x, o.y + kServerHeading.y, "Server",
                 kServerHeadingSize, kThemeTextSecondary, kLeftCentre);

    if (row != nullptr) {
        const std::size_t players = std::max(row->player_names.size(), row->players.size());
        const std::array<std::string, 2> tabs{"Info", "Players " + std::to_string(players)};
        const std::size_t tab = state.details_tab == 1 ? 1 : 0;
        if (const auto chosen =
                option_row(canvas, "details", translate(kDetailsTabs, o), tabs, tab);
            chosen && *chosen != tab) {
            state.details_tab = *chosen == 1 ? 1 : 0;
        }
    }
    details_area(canvas, row, state.details_tab);

    if (row != nullptr && is_team_mode(*row)) {
        team_choice(canvas, state, o);
    }

    if (menu_button(canvas, "back", translate(kBack, o), "Back", ButtonFlags{}, kBottomLabelSize)
            .clicked) {
        pop_screen(state);
    }
    if (menu_button(canvas, "refresh", translate(kRefresh, o), "Refresh",
                    ButtonFlags{.enabled = !host.browser_searching() && !no_master},
                    kBottomLabelSize)
            .clicked) {
        refresh_browser_list(state, host);
    }
    const bool can_join = row != nullptr && row->compatible;
    const bool join =
        menu_button(canvas, "join", translate(kJoin, o), "Join",
                    ButtonFlags{.primary = true, .enabled = can_join}, kBottomLabelSize)
            .clicked;
    if (join || (enabled && can_join && state.browser_focus == 255 && !address_enter &&
                 canvas.ui.key_pressed(MenuKey::Enter))) {
        join_selected(row, state, result);
    }

    if (!enabled) {
        return std::nullopt;
    }
    return result;
}

}  // namespace kr::menu
