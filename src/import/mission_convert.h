#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/data/mission.h"
#include "assets/data/mission_object.h"
#include "import/converted_object.h"
#include "import/script_tree.h"
#include "platform/result.h"

// One mission script of the earlier game (.mis) made into the text of a
// mission file: its datablocks become the mission's own definitions, its
// object tree the mission's objects, its `if` blocks of added objects the
// conditional blocks. The conversion is strict: any statement that does not
// declare objects fails the whole script with one text, and nothing partial
// is produced. Pure: it runs on the import thread and shares nothing.
namespace kr::import {

// The caller's answer to "is this text a reference to a file of the
// install?": (value, folder of the script) gives the converted asset's path,
// or nothing for a text that is no such reference.
using ReferenceResolver =
    std::function<std::optional<std::string>(std::string_view value, std::string_view folder)>;

struct ConvertedMission {
    std::string text;
    // Bare phrases: the decoding's notes, then the end-marker fallback's.
    std::vector<std::string> notes;
};

// One accepted `if ($global !$= "value") { Group.add(new ...); ... }`.
struct ConditionalBlock {
    // The global's name with its "$".
    std::string variable;
    std::string value;
    // As the block's first add() wrote it.
    std::string group;
    std::vector<ConvertedObject> objects;
};

// What the walk collects, each in script order.
struct ScriptContents {
    std::vector<ConvertedObject> defs;
    std::vector<ConvertedObject> objects;
    std::vector<ConditionalBlock> blocks;
    // The declared functions' names, "ns::name" for those with a namespace.
    std::vector<std::string> natives;
};

struct ConvertedObjects {
    assets::Mission mission;
    std::vector<std::string> natives;
};

// The marker the earlier game's editor writes after the object tree.
inline constexpr std::string_view kObjectWriteEnd = "//--- OBJECT WRITE END ---";

// `path` is the script's path in the install, "/"-separated: its folder is
// handed to the resolver, its file name goes into the header, and every
// error is "{path}: {error}" (the writer's errors aside, which come
// unchanged). A script that fails whole but converts up to the end marker,
// with more than blanks after it, gives that conversion and the note
// "{} characters after the end of the mission ignored".
Result<ConvertedMission> convert_mission(std::string_view path, std::string_view bytes,
                                         const ReferenceResolver& resolver);

// The mission and the natives' names of one decoded script.
Result<ConvertedObjects> convert_objects(std::string_view text, std::string_view folder,
                                         const ReferenceResolver& resolver);

// The script's declarations, blocks and function names; any other statement
// fails with a message that shows it.
Result<ScriptContents> walk_script(std::string_view text);

// A declaration with every value turned into its text.
Result<ConvertedObject> import_object_decl(const ObjectDecl& decl);

// The text of a constant expression: strings, bare words, integers (as
// signed 32-bit), floats in the "%g" form, a negated float, and their
// concatenations by @, SPC, TAB and NL. Anything else fails with "not a
// constant string: {}" and the expression's display form.
Result<std::string> constant_text(const Expr& e);

// Every text value of the object and of its children, depth first, offered
// to the resolver; a value it answers becomes the asset path.
void rewrite_object_refs(ConvertedObject& object, std::string_view folder,
                         const ReferenceResolver& resolver);

// The typed mission object, with a group's children converted the same way.
Result<assets::MissionObject> convert_mission_object(const ConvertedObject& object);

}  // namespace kr::import
