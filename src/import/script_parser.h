#pragma once

#include <string_view>
#include <vector>

#include "import/script_tree.h"
#include "platform/result.h"

namespace kr::import {

// One whole script (decoded UTF-8 text) as its top-level statements in
// source order, the functions of a package block in the block's place; or
// the first error: the lexer's text unchanged, or "line {}: {}, found {}"
// naming the token the parse stopped at. Expressions, statements and object
// bodies nested past 256 levels fail with "line {}: nesting too deep, found
// {}" rather than exhausting the stack.
Result<std::vector<Stmt>> parse_script(std::string_view text);

}  // namespace kr::import
