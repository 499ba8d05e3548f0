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

// The source is told to the host and its list asked for.
void search_source(MenuState& state, MenuHost& host) {
    host.set_browser_source(state.browse_internet ? 1 : 0);
    refresh_browser_list(state, host);
}

// Once a visit, before anything is drawn.
void start_once(MenuState& state, MenuHost& host) {
    if (!state.browser_started) {
        state.browser_started = true;
        search_source(state, host);
    }
}

// This frame's typing into the address field while it has the focus;
// Escape and Tab let go of it. True when Enter was pressed in it.
bool type_into_address(MenuCanvas& canvas, MenuState& state) {
    if (state.browser_focus != OnlineField::Address) {
        return false;
    }
    TypedKeys keys;
    apply_typed_text(canvas, state.address_text, kAddressLimit, keys);
    if (keys.escape || keys.tab) {
        state.browser_focus = OnlineField::None;
        state.key_taken = true;
    }
    return keys.enter;
}

// Internet or LAN: another source forgets the selection and is searched.
void source_choice(MenuCanvas& canvas, MenuState& state, MenuHost& host, const Point& o) {
    static const std::array<std::string, 2> kSources{"Internet", "LAN"};
    const std::size_t source = state.browse_internet ? 0 : 1;
    const auto chosen = option_row(canvas, "source", translate(kSource, o), kSources, source);
    if (!chosen || *chosen == source) {
        return;
    }
    state.browse_internet = *chosen == 0;
    state.selected_server.reset();
    search_source(state, host);
}

// The dialog opens on the entries set, or on one blank entry to fill in.
void open_masters_dialog(MenuState& state, const std::vector<std::string>& masters) {
    state.master_dialog =
        MasterServersDialog{masters.empty() ? std::vector<std::string>{""} : masters, 0, false};
}

// The servers found, with the selected one's row, which it answers (none
// when none is selected). A click in the list takes the focus from the
// address field; a double click on a row joins it.
const ServerRow* server_list(MenuCanvas& canvas, MenuState& state,
                             const std::vector<ServerRow>& rows, const Point& o,
                             const EmptyListMessage& empty, std::optional<MenuAction>& result) {
    const ListPick pick = server_list_table(canvas, state, rows, translate(kList, o), empty);
    if (pick.clicked) {
        state.browser_focus = OnlineField::None;
    }
    const ServerRow* row = selected_row(rows, state);
    if (pick.double_click && row != nullptr) {
        join_selected(row, state, result);
    }
    return row;
}

// The address label and field, Find and Join beside it; Enter in the field
// joins too. Answers the field's rectangle.
Rect address_row(MenuCanvas& canvas, MenuState& state, MenuHost& host, const Point& o,
                 bool address_enter, std::optional<MenuAction>& result) {
    screen_title(canvas, o.x + kAddressLabel.x, o.y + kAddressLabel.y, "Address", kAddressLabelSize,
                 kThemeTextSecondary, kLeftCentre);
    const Rect field = translate(kAddressField, o);
    if (entry_field(canvas, "addr", field, state.address_text, "host or host:port",
                    state.browser_focus == OnlineField::Address, false)) {
        state.browser_focus = OnlineField::Address;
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
    if (join_address ||
        (address_enter && state.browser_focus == OnlineField::Address && !typed_address.empty())) {
        state.browser_focus = OnlineField::None;
        result = Join{typed_address, "", state.join_team};
    }
    return field;
}

// The servers joined last, under the address row: a click puts one into the
// field and gives it the focus. True when one was clicked.
bool recent_servers(MenuCanvas& canvas, MenuState& state, MenuHost& host, const Point& o) {
    const std::vector<std::string> recent = host.recent_servers();
    bool taken = false;
    for (std::size_t k = 0; k < std::min(recent.size(), kRecentRows); ++k) {
        const float dy = kRecent.height() * static_cast<float>(k);
        const Rect slot = translate({kRecent.x0, kRecent.y0 + dy, kRecent.x1, kRecent.y1 + dy}, o);
        const Response response = interact_id(canvas, "recent", k, slot, true);
        text_at(canvas, slot.x0, centre_of(slot).y, sanitize_one_line(recent[k]), kRecentSize,
                response.hovered ? kThemeGold : kThemeTextSecondary, slot.width());
        if (response.clicked) {
            state.address_text = recent[k];
            state.browser_focus = OnlineField::Address;
            taken = true;
        }
    }
    return taken;
}

// A click outside the address field lets go of it, unless the click filled
// the field from the recent servers.
void release_focus_outside(MenuCanvas& canvas, MenuState& state, const Rect& field,
                           bool recent_taken) {
    if (state.browser_focus != OnlineField::None && !recent_taken && canvas.ui.button_released() &&
        !pointer_inside(canvas, field)) {
        state.browser_focus = OnlineField::None;
    }
}

// Right of the divider: the "Server" heading and the selected server's
// details, with its Info and Players tabs.
void server_column(MenuCanvas& canvas, MenuState& state, const ServerRow* row, const Point& o) {
    canvas.painter.line({o.x + kDividerX, o.y + kDividerTop},
                        {o.x + kDividerX, o.y + kDividerBottom}, 1.0f, kDividerShadow);
    canvas.painter.line({o.x + kDividerX + 1.0f, o.y + kDividerTop},
                        {o.x + kDividerX + 1.0f, o.y + kDividerBottom}, 1.0f, kDividerLight);
    screen_title(canvas, o.x + kServerHeading.x, o.y + kServerHeading.y, "Server",
                 kServerHeadingSize, kThemeTextSecondary, kLeftCentre);
    if (row != nullptr) {
        const std::size_t players = std::max(row->player_names.size(), row->players.size());
        const std::array<std::string, 2> tabs{"Info", "Players " + std::to_string(players)};
        const std::size_t tab = state.details_tab == DetailsTab::Players ? 1 : 0;
        if (const auto chosen =
                option_row(canvas, "details", translate(kDetailsTabs, o), tabs, tab);
            chosen && *chosen != tab) {
            state.details_tab = *chosen == 1 ? DetailsTab::Players : DetailsTab::Info;
        }
    }
    details_area(canvas, row, state.details_tab);
}

// Back pops the screen; Refresh searches again, unless a search runs or
// there is no master server to ask.
void back_and_refresh(MenuCanvas& canvas, MenuState& state, MenuHost& host, const Point& o,
                      bool no_master) {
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
}

// Join, for a selected server of this version; so does Enter while no
// field has the focus (`enter_joins`: nothing covers the screen and the
// Enter was not the address field's).
void join_button(MenuCanvas& canvas, MenuState& state, const Point& o, const ServerRow* row,
                 bool enter_joins, std::optional<MenuAction>& result) {
    const bool can_join = row != nullptr && row->compatible;
    const bool join =
        menu_button(canvas, "join", translate(kJoin, o), "Join",
                    ButtonFlags{.primary = true, .enabled = can_join}, kBottomLabelSize)
            .clicked;
    if (join || (enter_joins && can_join && state.browser_focus == OnlineField::None &&
                 canvas.ui.key_pressed(MenuKey::Enter))) {
        join_selected(row, state, result);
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
            tab_bar(canvas, "otab", kTabs, state.online_tab == OnlineTab::Host ? 1 : 0,
                    {panel.x0, panel.y0})) {
        state.online_tab = *clicked == 1 ? OnlineTab::Host : OnlineTab::Join;
        state.browser_focus = OnlineField::None;
    }
    // Taken on either tab: the refused join was asked for on the browser,
    // but its answer may come while the Host tab is up.
    if (std::optional<std::string> notice = host.take_online_notice()) {
        state.password_prompt = PendingJoin{std::move(*notice), ""};
    }
    if (state.online_tab == OnlineTab::Host) {
        return host_tab(canvas, state, host, content);
    }
    return server_browser(canvas, state, host, content);
}

std::optional<MenuAction> server_browser(MenuCanvas& canvas, MenuState& state, MenuHost& host,
                                         const Rect&) {
    const Point o{canvas.canvas.x0, canvas.canvas.y0};
    const bool enabled = !canvas.covered;
    std::optional<MenuAction> result;

    start_once(state, host);
    const bool address_enter = enabled && type_into_address(canvas, state);
    source_choice(canvas, state, host, o);

    const std::string master_list = host.master_servers();
    const bool no_master = state.browse_internet && master_list_blank(master_list);
    const std::vector<ServerRow>& rows = sorted_server_rows(state, host);
    keep_selection(rows, state.selected_server);
    const bool searching = host.browser_searching();
    const std::vector<std::string> masters = master_list_entries(master_list);
    if (source_heading(canvas, state, o, masters, searching, no_master)) {
        open_masters_dialog(state, masters);
    }

    const ServerRow* row =
        server_list(canvas, state, rows, o,
                    empty_list_message(no_master, searching, state.browse_internet), result);
    const Rect field = address_row(canvas, state, host, o, address_enter, result);
    const bool recent_taken = recent_servers(canvas, state, host, o);
    release_focus_outside(canvas, state, field, recent_taken);
    server_column(canvas, state, row, o);

    if (row != nullptr && is_team_mode(*row)) {
        team_choice(canvas, state, o);
    }
    back_and_refresh(canvas, state, host, o, no_master);
    join_button(canvas, state, o, row, enabled && !address_enter, result);

    if (!enabled) {
        return std::nullopt;
    }
    return result;
}

}  // namespace kr::menu
