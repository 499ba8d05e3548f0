#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/data/def_files.h"
#include "assets/data/defs.h"
#include "assets/data/generic.h"
#include "assets/data/mission.h"
#include "platform/result.h"
#include "ron/writer.h"

// The writer of definition lists in the layout of the data files the program
// ships: header comments, the two attribute lines, then the list with two
// blanks a level, every field and element followed by a comma, CRLF line ends.
// A record writes `name` and every field that holds something, in its kind's
// field order; what the reader would fill with nothing (an absent optional, an
// empty list, a false flag) is left out, so reading the text back gives the
// same records.
namespace kr::assets {

// Comment lines that stand before one field of an element.
struct FieldComments {
    std::string field;
    std::vector<std::string> lines;
};

// How one element of a list is laid out beyond its values. Records carry no
// comments and no field order, so a file that needs them says so here.
struct DefElementLayout {
    // Comment lines before the element, at the list's indentation.
    std::vector<std::string> comments;
    // Fields named here come first, in this order; the others follow in the
    // kind's order.
    std::vector<std::string> field_order;
    std::vector<FieldComments> field_comments;
};

struct DefListLayout {
    // Comment lines before the attribute lines, each written "// " + text.
    std::vector<std::string> header;
    // By element position; missing entries lay out plainly.
    std::vector<DefElementLayout> elements;
};

// Which fields a record leaves out. The data files write `name` always; a
// converted mission leaves an empty `name` out too, so a record with nothing
// to write is its tag and "()" on one line.
enum class DefWriteRule { data_file, conversion };

// One definition: its tag and its record's fields, into an open writer.
Status write_def_value(ron::Writer& writer, const Def& def, const DefElementLayout& layout = {},
                       DefWriteRule rule = DefWriteRule::data_file);

// A converted mission file: each header line as a comment ("//" alone for an
// empty line) ended by LF, the record in the data-file layout with CRLF line
// ends, and one LF after its closing parenthesis. Absent values, empty lists,
// false flags and empty names are left out; `objects`, and a conditional
// block's `unless` and `add_to`, are always written. Fails, with no text, on
// a number text that is not exactly one value or on nesting beyond 128
// levels, a group taking three.
Result<std::string> write_mission_text(std::string_view header, const Mission& mission);

// A whole data file: the header comments, the attribute lines and the list,
// written with ron::data_file_config().
Result<std::string> write_def_list(std::span<const Def> defs, const DefListLayout& layout = {});

// One entry of the sounds file's `interface` or `music` list, and a bracketed
// list of them; element layouts go by position as in DefListLayout.
Status write_client_object_value(ron::Writer& writer, const ClientObject& object,
                                 const DefElementLayout& layout = {});
Status write_client_object_elements(ron::Writer& writer, std::span<const ClientObject> objects,
                                    std::span<const DefElementLayout> layouts = {});

// The layouts of the two files that are one record: the header comments
// before the attribute lines, then per list the layouts of its elements by
// position. The record is written bare, "(" without its name, its fields in
// declaration order, each list written even when empty since every one of
// them is required.
struct SoundsFileLayout {
    std::vector<std::string> header;
    std::vector<DefElementLayout> game;
    std::vector<DefElementLayout> interface;
    std::vector<DefElementLayout> music;
};

struct PickupsFileLayout {
    std::vector<std::string> header;
    std::vector<DefElementLayout> pickups;
};

// A power-up weapon: a bare record, `weight` only when given.
Status write_power_up_weapon(ron::Writer& writer, const PowerUpWeapon& weapon);

// data/sounds.ron and data/pickups.ron, written with ron::data_file_config().
Result<std::string> write_sounds_file(const SoundsFile& file, const SoundsFileLayout& layout = {});
Result<std::string> write_pickups_file(const PickupsFile& file,
                                       const PickupsFileLayout& layout = {});

}  // namespace kr::assets
