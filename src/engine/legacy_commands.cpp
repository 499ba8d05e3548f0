/*
 * Defines the three legacy hooks with empty bodies, so calling them leaves the host unchanged.
 */
#include "engine/legacy_commands.h"

#include "engine/host.h"

namespace kr::engine {

void legacy_console_command(HostContext&, gameplay::BindAction, std::string_view) {}

void count_command_use(HostContext&, std::string_view) {}

void apply_boot_prefs(HostContext&) {}

}  // namespace kr::engine
