#pragma once

#include <string>

// What the boot script keeps for the client's start (boot_script.h).
namespace kr::engine {

struct BootState {
    // The -mission and -connect arguments; empty when not given.
    std::string requested_mission;
    std::string connect_address;
    // Set by the client's start: the dialog operations then release the
    // mouse while a dialog with a cursor is shown and capture it otherwise.
    bool dialogs_capture_mouse = false;
    bool interface_sounds_registered = false;
    bool music_list_registered = false;
    // The user folder held no settings.ron at this start: the first window
    // writes the graphics settings its adapter starts with
    // (choose_first_run_graphics), once.
    bool settings_file_absent = false;
};

}  // namespace kr::engine
