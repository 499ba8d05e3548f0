#pragma once

#include "shell/settings_record.h"
#include "shell/vars.h"

// Between the settings.ron record and the run-time store. A value moves into
// its typed field only when the field, written back as a store value, gives
// exactly the stored text; anything else travels in `other` unchanged, so a
// save never rewrites what the user or a script stored.
namespace kr::shell {

// A new store with one entry per set field: the 56 section keys in
// declaration order, then the bot slots' keys, then `other` in key order
// (an `other` key equal to a typed key replaces that value in place).
Vars settings_to_vars(const Settings& settings);

// A fresh record from a copy of the store; the store is not changed.
Settings vars_to_settings_tree(const Vars& vars);
Settings vars_to_settings(const Vars& vars);

}  // namespace kr::shell
