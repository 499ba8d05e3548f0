#pragma once

#include <string>

#include "content_files.h"
#include "missions_layout.h"
#include "missions_plans.h"

// The text files of the built-in missions, as the mission reader takes them:
// numbers in plain decimals, two spaces an indent level, CR LF line ends.
namespace kr::content::missions {

// The mission file of a plan and its layout. The sky's wind and the grown
// maps' power-up kinds are drawn from `rng`.
std::string mission_text(const Plan& plan, const Layout& l, Rng& rng);

// The menus' map list.
std::string catalog_text();

}  // namespace kr::content::missions
