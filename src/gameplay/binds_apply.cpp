/*
 * Merges two sets of bindings and feeds the result to the action maps. merge_binds works on the
 * records alone and decides which defaults survive; apply_binds_to_action_maps then filters by
 * condition and binds one entry at a time, in list order. That order matters, because a later
 * entry for the same key replaces an earlier one in the action map.
 */
#include "gameplay/binds_apply.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "gameplay/binds_import.h"
#include "platform/ascii.h"

namespace kr::gameplay {
namespace {

// Bindings of these actions go out with the request's own invert and scale, whatever the record
// says.
bool is_make_only(BindAction action) {
    return action == BindAction::EscapeFromGame || action == BindAction::ToggleFullScreen ||
           action == BindAction::ToggleHelp || action == BindAction::CycleTank;
}

// Two key texts that name the same input: equal once their blanks are
// normalised, or parsing to the same modifiers and key ("lcontrol q" and
// "ctrl q"). The second test keeps a default from landing after a user
// binding and then replacing it in the action map.
bool same_key(const Binding& a, const std::string& a_text,
              const std::optional<ParsedBinding>& a_parsed, const Binding& b) {
    if (a.device != b.device) {
        return false;
    }
    if (a_text == normalize_key_text(b.key)) {
        return true;
    }
    // Two texts that are no binding both parse to an empty optional and would compare equal, hence
    // the has_value test.
    return a_parsed.has_value() && a_parsed == parse_binding_text(b.key);
}

}  // namespace

BindConditions program_bind_conditions(std::string platform_name) {
#ifdef NDEBUG
    const bool developer_build = false;
#else
    const bool developer_build = true;
#endif
    return {developer_build, std::move(platform_name)};
}

bool binding_condition_holds(When when, const BindConditions& conditions) {
    const bool mac = equals_ignore_ascii_case(conditions.platform_name, "macos");
    switch (when) {
        case When::Always:
            return true;
        case When::Debug:
        case When::DebugOrDemo:
            return conditions.developer_build;
        case When::Mac:
            return mac;
        case When::NotMac:
            return !mac;
    }
    // Reached only by a value outside the enumerators.
    return false;
}

void merge_binds(Binds& defaults, Binds user) {
    for (BindMap& user_map : user.maps) {
        BindMap& target = find_or_add_bind_map(defaults, user_map.name);
        std::vector<Binding> kept;
        for (Binding& def : target.binds) {
            const std::string def_text = normalize_key_text(def.key);
            const std::optional<ParsedBinding> def_parsed = parse_binding_text(def.key);
            // One match on action or key is enough. With a default MoveForward on "w", a user
            // MoveForward on "up" drops it, and so does a user Fire on "w". The conditions of the
            // two bindings play no part.
            const bool replaced =
                std::any_of(user_map.binds.begin(), user_map.binds.end(), [&](const Binding& u) {
                    return u.action == def.action || same_key(def, def_text, def_parsed, u);
                });
            if (!replaced) {
                kept.push_back(std::move(def));
            }
        }
        target.name = std::move(user_map.name);
        // The user's list is moved only now because the loop above still compared against it. If
        // the user has two maps of the same name, the second merges over the result of the first.
        target.binds = std::move(user_map.binds);
        for (Binding& binding : kept) {
            target.binds.push_back(std::move(binding));
        }
    }
}

std::vector<std::string> apply_binds_to_action_maps(ActionMaps& maps, const Binds& binds,
                                                    const BindConditions& conditions) {
    std::vector<std::string> notices;
    for (const BindMap& map : binds.maps) {
        // bind_in_action_map would create a missing map, so the test has to come first.
        if (!action_map_exists(maps, map.name)) {
            continue;
        }
        for (const Binding& binding : map.binds) {
            if (!binding_condition_holds(binding.when, conditions)) {
                continue;
            }
            BindRequest request{binding.device, binding.key, is_make_only(binding.action),
                                binding.action};
            if (!request.make_only) {
                request.invert = binding.invert;
                request.scale = binding.scale.value_or(1.0f);
            }
            // A refused binding leaves its notice and the loop goes on with the next.
            if (auto error = bind_in_action_map(maps, map.name, request)) {
                notices.push_back(std::move(*error));
            }
        }
    }
    return notices;
}

}  // namespace kr::gameplay
