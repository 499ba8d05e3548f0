#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gameplay/action_maps.h"
#include "gameplay/key_binds.h"

// Merging the player's bindings over the defaults and putting the result into
// the engine's action maps under the bindings' conditions.
namespace kr::gameplay {

// What decides a binding's condition, settled once per load.
struct BindConditions {
    // A developer build of the program; release builds are not.
    bool developer_build = false;
    // The host's platform name ("windows", "macos", ...).
    std::string platform_name;
};

bool binding_condition_holds(When when, const BindConditions& conditions);

// The conditions of this program on `platform_name`: a developer build is
// one built without NDEBUG.
BindConditions program_bind_conditions(std::string platform_name);

// Every user map replaces the default map of its name (ASCII case ignored,
// appended when missing): the user's bindings first, then the defaults that
// the user neither rebinds (same action) nor overrides (same device and key).
// The merged map bears the user's spelling of the name.
void merge_binds(Binds& defaults, Binds user);

// Binds every binding whose condition holds into the action map of its map's
// name; maps without an action map are skipped. Returns the notices of the
// bindings that could not be applied, in order; the rest are applied.
std::vector<std::string> apply_binds_to_action_maps(ActionMaps& maps, const Binds& binds,
                                                    const BindConditions& conditions);

}  // namespace kr::gameplay
