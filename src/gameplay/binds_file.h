#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gameplay/key_binds.h"
#include "platform/result.h"

// The text form of the key bindings (binds.ron): the strict reader and the
// writer whose layout is fixed to the byte.
namespace kr::gameplay {

// The whole text or nothing: on a read error the result is the position
// ("14:27" or "14:27-14:33"), ": " and what went wrong.
Result<Binds> load_binds_text(std::string_view text);

// How the shipped default file differs from a written player's file.
struct BindsTextLayout {
    // Line comments before the value: "// " and the line, "//" for an empty one.
    std::vector<std::string> comment;
    // Every binding on a line of its own, and a line end after the last ")".
    bool binding_lines = false;
};

// The text of `binds`, every line ended by CR LF but the last. Fails for a
// value that would not read back as itself: an enumeration value outside its
// names, a text that is not UTF-8, a comment line holding a line end.
Result<std::string> save_binds_text(const Binds& binds, const BindsTextLayout& layout = {});

}  // namespace kr::gameplay
