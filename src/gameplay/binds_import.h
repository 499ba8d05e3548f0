#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/key_binds.h"

// Applies the key configuration script of the earlier game (lines such as
// moveMap.bind(keyboard, w, moveforward);) to a set of bindings.
namespace kr::gameplay {

// Applies every binding line of `script` to `binds` in line order; returns
// the lines that were neither applied nor ignored, each trimmed.
std::vector<std::string> import_legacy_binds(Binds& binds, std::string_view script);

// The action of one of the earlier game's command names (ASCII case ignored,
// its numbered variants included).
std::optional<BindAction> legacy_bind_action(std::string_view name);

// Adds a binding to the named map, replacing the map's bindings of the same
// device and key.
void add_binding(Binds& binds, std::string_view map_name, Binding binding);
// Removes the bindings of one key from the named map (creating the map).
void unbind_key(Binds& binds, std::string_view map_name, Device device, std::string_view key);
// The first map of that name, ASCII case ignored; else a new empty map of
// that name at the end.
BindMap& find_or_add_bind_map(Binds& binds, std::string_view name);
// Removes, keeping the order of the rest, every binding of `device` whose
// key normalises to `normalized_key`.
void remove_bindings_with_key(std::vector<Binding>& bindings, Device device,
                              std::string_view normalized_key);
// The words of the text (split at runs of Unicode white space) joined by
// single blanks; letter case is kept.
std::string normalize_key_text(std::string_view text);

}  // namespace kr::gameplay
