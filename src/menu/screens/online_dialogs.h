#pragma once

// The two dialogs the Online screen opens: the master-servers list editor
// and the password prompt that completes a join. Each is open while its
// record is in the menu state; the menu frame runs it on its overlay.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menu/menu_action.h"
#include "menu/menu_canvas.h"
#include "menu/menu_host.h"
#include "menu/menu_state.h"

namespace kr::menu {

// What a frame of the master-servers page asked for; the page only sets.
struct MasterServersRequests {
    std::optional<std::size_t> remove;
    bool add = false;
    bool cancel = false;
    bool save = false;
};

// One frame of the master-servers dialog; never an action.
std::optional<MenuAction> master_servers_dialog(MenuCanvas& canvas, MenuState& state,
                                                MenuHost& host);
// Draws the dialog's rows, their remove buttons, "+ Add" while there are
// at most 5 rows, the hint while it is on, Cancel and Save; a click on a
// row's field moves the focus to it.
void master_servers_page(MenuCanvas& canvas, MasterServersDialog& dialog,
                         MasterServersRequests& requests);

// What a frame of the password page asked for.
struct PasswordRequests {
    bool cancel = false;
    bool join = false;
};

// One frame of the password dialog: the join with the typed password and
// the browser's team once asked for.
std::optional<MenuAction> password_dialog(MenuCanvas& canvas, MenuState& state);
void password_page(MenuCanvas& canvas, std::string_view address, std::string_view password,
                   PasswordRequests& requests);

// The rows trimmed of white space at both ends, blank ones dropped, in
// order.
std::vector<std::string> nonblank_trimmed_entries(const std::vector<std::string>& rows);

// Whether a trimmed entry names a master server: a host or address, with
// ":port" or without, an IPv6 address only in brackets with its port; an
// "IP:" or "ip:" in front is allowed.
bool valid_master_entry(std::string_view entry);

// Whether the master-server setting names nobody: blank once trimmed.
bool master_list_blank(std::string_view list);

// Starts a search of the browser's source, unless that is the internet
// and no master server is set; either way a failed Find is no longer
// shown, as a new search answers for the list.
void refresh_browser_list(MenuState& state, MenuHost& host);

}  // namespace kr::menu
