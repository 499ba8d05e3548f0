/*
 * Turns the bytes of a mission script into the text of a mission file, in stages. convert_mission
 * decodes the bytes and hands the text to convert_objects, which has walk_script sort the
 * statements into ScriptContents, lets the resolver replace file references, and only then maps
 * the untyped objects to typed ones. constant_text reduces expressions to plain strings during the
 * walk, so the later stages see no syntax tree. The finished mission is checked for depth,
 * written, and parsed once more before its text is returned. A failure ends the conversion, apart
 * from one second attempt on the text cut at the end marker.
 */
#include "import/mission_convert.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <variant>

#include "assets/data/def_convert.h"
#include "assets/data/def_writer.h"
#include "import/script_names.h"
#include "import/script_parser.h"
#include "import/script_text.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "platform/utf8.h"
#include "ron/reader.h"
#include "ron/writer.h"

namespace kr::import {

namespace {

std::string not_constant(const Expr& e) {
    return "not a constant string: " + display(e);
}

// The text of an expression that is no concatenation.
Result<std::string> leaf_text(const Expr& e) {
    if (const auto* s = std::get_if<expr::Str>(&e.node)) {
        return s->text;
    }
    if (const auto* ident = std::get_if<expr::Ident>(&e.node)) {
        return ident->text;
    }
    if (const auto* u = std::get_if<expr::Uint>(&e.node)) {
        // The value is read as signed 32-bit, so 4294967295 becomes "-1".
        return std::to_string(static_cast<std::int32_t>(u->value));
    }
    if (const auto* f = std::get_if<expr::Float>(&e.node)) {
        return platform::format_f64(f->value);
    }
    if (const auto* unary = std::get_if<expr::Unary>(&e.node)) {
        // Minus is taken on a float only; with another operand the code falls through to the error
        // below.
        if (unary->op == UnaryOp::Neg) {
            if (const auto* f = std::get_if<expr::Float>(&unary->operand->node)) {
                return platform::format_f64(-f->value);
            }
        }
    }
    return kr::err(not_constant(e));
}

// The sigil is part of the variable's text: "$x" counts, a local "%x" does not. The empty test
// must come before front(), which is undefined on an empty string.
bool is_global_variable(const Expr& e) {
    const auto* var = std::get_if<expr::Var>(&e.node);
    return var != nullptr && !var->text.empty() && var->text.front() == '$';
}

// The expression itself when it is a New, after any assignments it is the
// value of (%g = $h = new ...).
const expr::New* declared_object(const Expr& e) {
    // For `%g = $h = new X(...)` the loop passes two assignments and stops at the New; the names
    // assigned to are dropped. The result points into the tree, so it lives no longer than the
    // statement, and is null when the innermost value is no New.
    const Expr* value = &e;
    while (const auto* assign = std::get_if<expr::Assign>(&value->node)) {
        value = assign->value.get();
    }
    return std::get_if<expr::New>(&value->node);
}

std::string unsupported_statement(const StmtKind& kind) {
    return "unsupported statement: " + display(kind);
}

std::string after_objects(std::string_view what) {
    return std::string(what) + " after the mission objects / conditional blocks is not supported";
}

// The parts of an `if` that adds objects: the receiver and the argument of a
// Receiver.add(Argument) statement, or nothing for any other statement.
const expr::Call* add_call(const Stmt& s) {
    const auto* statement = std::get_if<stmt::Expr>(&s.kind);
    if (statement == nullptr) {
        return nullptr;
    }
    const auto* call = std::get_if<expr::Call>(&statement->expr.node);
    // args[0] is the receiver and args[1] the one argument, so Group.add(a, b), which has three,
    // is refused. The method name is compared without regard to case.
    if (call == nullptr || call->kind != CallKind::Method ||
        !equals_ignore_ascii_case(call->name, "add") || call->args.size() != 2) {
        return nullptr;
    }
    return call;
}

std::string unsupported_condition(const Expr& cond) {
    return "unsupported condition (only `$global !$= \"value\"`): " + display(cond);
}

Result<ConditionalBlock> read_conditional_block(const stmt::If& s) {
    ConditionalBlock block;
    {
        // `!$=` arrives as a Not around a StrEq, so a plain `$=` is refused. The left side must be
        // a global, which is also what lets the std::get below run without throwing.
        const auto* unary = std::get_if<expr::Unary>(&s.cond.node);
        const auto* eq = unary != nullptr && unary->op == UnaryOp::Not
                             ? std::get_if<expr::StrEq>(&unary->operand->node)
                             : nullptr;
        if (eq == nullptr || !is_global_variable(*eq->left)) {
            return kr::err(unsupported_condition(s.cond));
        }
        Result<std::string> value = constant_text(*eq->right);
        // The reason constant_text gives is dropped in favour of a message that shows the whole
        // condition.
        if (!value.ok()) {
            return kr::err(unsupported_condition(s.cond));
        }
        block.variable = std::get<expr::Var>(eq->left->node).text;
        block.value = std::move(value).value();
    }
    // Marks whether an add() has been seen. An empty block.group could not tell, since
    // constant_text may return an empty text for a group written as "".
    bool any = false;
    for (const Stmt& inner : s.then) {
        if (std::holds_alternative<stmt::Comment>(inner.kind)) {
            continue;
        }
        const expr::Call* call = add_call(inner);
        if (call == nullptr) {
            return kr::err("unsupported statement in an `if` block (only `Group.add(new ...);`): " +
                           display(inner.kind));
        }
        KR_TRY(group, constant_text(call->args[0]));
        const auto* added = std::get_if<expr::New>(&call->args[1].node);
        if (added == nullptr) {
            return kr::err(*group + ".add(): not a `new` object");
        }
        // Extras.add and EXTRAS.add may share a block, which keeps the first spelling. The block
        // has a single group field, so a second group could not be recorded.
        if (any && !equals_ignore_ascii_case(*group, block.group)) {
            return kr::err("objects added to different groups in one block");
        }
        KR_TRY(object, import_object_decl(*added->decl));
        if (!any) {
            block.group = std::move(group).value();
            any = true;
        }
        block.objects.push_back(std::move(object).value());
    }
    // A body that is empty or holds nothing but comments ends here.
    if (!any) {
        return kr::err("empty `if` block");
    }
    return block;
}

// One top-level expression statement: a declaration, possibly assigned.
Result<bool> walk_declaration(const stmt::Expr& s, ScriptContents& contents) {
    const expr::New* declared = declared_object(s.expr);
    if (declared == nullptr) {
        return kr::err("unsupported statement: " + display(s.expr));
    }
    KR_TRY(object, import_object_decl(*declared->decl));
    if (object->datablock) {
        // Definitions, objects and blocks go into separate lists, which do not record how they
        // were interleaved. The walk therefore insists on definitions first, then objects, then
        // blocks; a definition after either of the others is refused.
        if (!contents.objects.empty() || !contents.blocks.empty()) {
            return kr::err(after_objects("a def"));
        }
        // convert_objects builds a definition from its fields alone, so children let through here
        // would vanish without a message.
        if (!object->children.empty()) {
            return kr::err("def " + object->name + ": child objects");
        }
        contents.defs.push_back(std::move(object).value());
    } else {
        // Only blocks matter here: an object may follow definitions and other objects.
        if (!contents.blocks.empty()) {
            return kr::err(after_objects("an object"));
        }
        contents.objects.push_back(std::move(object).value());
    }
    return true;
}

// A function f in namespace A gives "A::f", one without a namespace just "f".
std::string native_name(const stmt::Function& f) {
    return f.ns ? *f.ns + "::" + f.name : f.name;
}

// Works in turns with rewrite_object_refs, which calls back here with the children, so handing
// over the outermost objects covers whole trees.
void rewrite_all(std::vector<ConvertedObject>& objects, std::string_view folder,
                 const ReferenceResolver& resolver) {
    for (ConvertedObject& object : objects) {
        rewrite_object_refs(object, folder, resolver);
    }
}

// Keeps the order of the input and stops at the first object that fails, dropping those already
// converted. convert_mission_object calls back here for the children of a group.
Result<std::vector<assets::MissionObject>> convert_all(
    const std::vector<ConvertedObject>& objects) {
    std::vector<assets::MissionObject> out;
    out.reserve(objects.size());
    for (const ConvertedObject& object : objects) {
        KR_TRY(converted, convert_mission_object(object));
        out.push_back(std::move(converted).value());
    }
    return out;
}

// Characters, not bytes: the text is UTF-8 by now.
std::size_t count_characters(std::string_view text) {
    std::size_t count = 0;
    // Each step moves on by the byte length of one decoded character, so a two-byte "é" counts
    // once. The loop relies on that length being at least 1.
    for (std::size_t pos = 0; pos < text.size(); pos += decode_utf8(text, pos).len) {
        ++count;
    }
    return count;
}

std::string mission_header(std::string_view file_name, const std::vector<std::string>& natives) {
    std::string header = "Mission " + std::string(file_name) +
                         ", converted by `kr-import`; values are the .mis text.\n"
                         "See kr_assets::data::mission.";
    if (!natives.empty()) {
        header += "\nNot converted (the game implements them natively): ";
        for (std::size_t i = 0; i < natives.size(); ++i) {
            // Names are parted by commas and the list closes with a full stop: f and A::g give "f,
            // A::g.".
            header += (i == 0 ? "" : ", ") + natives[i];
        }
        header += ".";
    }
    return header;
}

// The most groups a mission holds inside each other (the outermost counted),
// at the top or in a conditional block: as many as the mission writer takes
// around an object with a position.
constexpr std::size_t kDeepestGroups = 40;

// Counts groups, not objects: a group holding a group holding a plain object gives 2, and a list
// without groups gives 0. Siblings do not add up; the deepest of them decides.
std::size_t deepest_groups(const std::vector<assets::MissionObject>& objects) {
    std::size_t deepest = 0;
    for (const assets::MissionObject& object : objects) {
        if (const auto* group = std::get_if<assets::Group>(&object)) {
            deepest = std::max(deepest, 1 + deepest_groups(group->children));
        }
    }
    return deepest;
}

// The top-level list and each block are counted from their own outermost level and the largest
// count wins: three deep at the top and five deep in a block give 5.
std::size_t deepest_groups(const assets::Mission& mission) {
    std::size_t deepest = deepest_groups(mission.objects);
    for (const assets::Conditional& block : mission.conditional) {
        deepest = std::max(deepest, deepest_groups(block.objects));
    }
    return deepest;
}

}  // namespace

Result<std::string> constant_text(const Expr& e) {
    // A chain of concatenations leans left (a @ b @ c is (a @ b) @ c): its
    // links are taken in a loop from the leftmost text on, only the right
    // sides by recursion.
    std::vector<const expr::Concat*> chain;
    const Expr* leftmost = &e;
    while (const auto* concat = std::get_if<expr::Concat>(&leftmost->node)) {
        // A comma link is not joined. It is left as the leftmost expression, for which leaf_text
        // has no case, so the whole text fails.
        if (std::holds_alternative<concat::Comma>(concat->kind)) {
            break;
        }
        chain.push_back(concat);
        leftmost = concat->left.get();
    }
    KR_TRY(text, leaf_text(*leftmost));
    std::string out = std::move(text).value();
    // The chain was gathered from the outermost link inwards, so it is walked backwards. For ("a"
    // SPC "b") @ "c" it holds the @ link, then the SPC link, and out grows from "a" to "a b" to "a
    // bc".
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const expr::Concat& concat = **it;
        KR_TRY(right, constant_text(*concat.right));
        // SPC, TAB and NL carry a character that goes between the two texts; @ carries none and
        // joins them directly.
        if (const auto* c = std::get_if<concat::Char>(&concat.kind)) {
            append_utf8(out, c->code);
        }
        out += *right;
    }
    return out;
}

Result<ConvertedObject> import_object_decl(const ObjectDecl& decl) {
    ConvertedObject object;
    {
        // Class and name are read first because the errors further down quote them.
        KR_TRY(class_name, constant_text(decl.object_class));
        KR_TRY(name, constant_text(decl.name));
        object.class_name = std::move(class_name).value();
        object.name = std::move(name).value();
    }
    if (!decl.args.empty()) {
        return kr::err(object.class_name + "(" + object.name +
                       "): constructor arguments are not supported");
    }
    object.fields.reserve(decl.fields.size());
    for (const Field& field : decl.fields) {
        ConvertedField converted;
        converted.name = field.name;
        // Several indices become one text joined by "_": [1, 2] gives "1_2", and a field without
        // an index keeps an empty one.
        for (std::size_t i = 0; i < field.index.size(); ++i) {
            KR_TRY(index, constant_text(field.index[i]));
            converted.index += (i == 0 ? "" : "_") + *index;
        }
        // Only a value that is a global and nothing else is kept as a variable. `$x @ "a"` goes to
        // constant_text, which has no text for a variable, and the declaration fails.
        if (is_global_variable(field.value)) {
            converted.is_variable = true;
            converted.value = std::get<expr::Var>(field.value.node).text;
        } else {
            // The error is caught here instead of being passed straight on, so that it can say
            // where it arose, as "Class(name).field: ...".
            Result<std::string> value = constant_text(field.value);
            if (!value.ok()) {
                return kr::err(object.class_name + "(" + object.name + ")." + field.name + ": " +
                               value.error());
            }
            converted.value = std::move(value).value();
        }
        object.fields.push_back(std::move(converted));
    }
    object.children.reserve(decl.children.size());
    for (const ObjectDecl& child : decl.children) {
        KR_TRY(converted, import_object_decl(child));
        object.children.push_back(std::move(converted).value());
    }
    object.parent = decl.parent;
    object.datablock = decl.datablock;
    return object;
}

Result<ScriptContents> walk_script(std::string_view text) {
    KR_TRY(statements, parse_script(text));
    ScriptContents contents;
    for (const Stmt& s : *statements) {
        if (std::holds_alternative<stmt::Comment>(s.kind)) {
            continue;
        }
        if (const auto* function = std::get_if<stmt::Function>(&s.kind)) {
            // The name is kept and the body is not looked at. Functions may stand anywhere in the
            // script, outside the order walk_declaration enforces.
            contents.natives.push_back(native_name(*function));
        } else if (const auto* expression = std::get_if<stmt::Expr>(&s.kind)) {
            KR_CHECK(walk_declaration(*expression, contents));
        } else if (const auto* branch = std::get_if<stmt::If>(&s.kind);
                   branch && branch->els.empty()) {
            // Blocks need no order check of their own: once one is stored, walk_declaration
            // refuses further definitions and objects.
            KR_TRY(block, read_conditional_block(*branch));
            contents.blocks.push_back(std::move(block).value());
        } else {
            // An `if` with an else part lands here too, since ConditionalBlock has room for one
            // branch.
            return kr::err(unsupported_statement(s.kind));
        }
    }
    return contents;
}

void rewrite_object_refs(ConvertedObject& object, std::string_view folder,
                         const ReferenceResolver& resolver) {
    for (ConvertedField& field : object.fields) {
        // The value here is a global's name, not a text that could refer to a file.
        if (field.is_variable) {
            continue;
        }
        // Without an answer the value stays as it was. Field names, indices and the object's
        // class, name and parent are not offered.
        if (std::optional<std::string> asset = resolver(field.value, folder)) {
            field.value = std::move(*asset);
        }
    }
    rewrite_all(object.children, folder, resolver);
}

Result<assets::MissionObject> convert_mission_object(const ConvertedObject& object) {
    KR_TRY(mapped, convert_object_fields(object.class_name, object.fields));
    assets::MissionObject built = assets::build_mission_objects(
        mapped->kind, object.name, object.parent, object.datablock, mapped->fields);
    if (auto* group = std::get_if<assets::Group>(&built)) {
        // The builder is not given the children, so they are converted and attached afterwards. On
        // any other kind of object they would have no place, hence the error below.
        KR_TRY(children, convert_all(object.children));
        group->children = std::move(children).value();
    } else if (!object.children.empty()) {
        return kr::err(object.class_name + "(" + object.name +
                       "): child objects of an object that is no group");
    }
    return built;
}

Result<ConvertedObjects> convert_objects(std::string_view text, std::string_view folder,
                                         const ReferenceResolver& resolver) {
    KR_TRY(walked, walk_script(text));
    ScriptContents& contents = *walked;
    // References must be replaced before the conversions below, which read the field values and
    // copy the results into typed objects.
    rewrite_all(contents.defs, folder, resolver);
    rewrite_all(contents.objects, folder, resolver);
    for (ConditionalBlock& block : contents.blocks) {
        rewrite_all(block.objects, folder, resolver);
    }

    ConvertedObjects out;
    assets::Mission& mission = out.mission;
    mission.defs.reserve(contents.defs.size());
    for (const ConvertedObject& def : contents.defs) {
        KR_TRY(mapped, convert_object_fields(def.class_name, def.fields));
        mission.defs.push_back(assets::build_def_from_import(mapped->kind, def.name, def.parent,
                                                             def.datablock, mapped->fields));
    }
    KR_TRY(objects, convert_all(contents.objects));
    mission.objects = std::move(objects).value();
    for (ConditionalBlock& block : contents.blocks) {
        KR_TRY(added, convert_all(block.objects));
        // The block's strings are moved out, leaving it hollow; contents is local and its blocks
        // are not read again.
        mission.conditional.push_back(
            assets::Conditional{{std::move(block.variable), std::move(block.value)},
                                std::move(block.group),
                                std::move(added).value()});
    }
    out.natives = std::move(contents.natives);
    return out;
}

Result<ConvertedMission> convert_mission(std::string_view path, std::string_view bytes,
                                         const ReferenceResolver& resolver) {
    DecodedScriptText decoded = decode_script_text(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ConvertedMission result;
    result.notes = std::move(decoded.notes);
    // A reference into decoded, which must therefore outlive all uses of text below. Only the
    // notes have been moved out of it.
    const std::string& text = decoded.text;

    const std::size_t slash = path.rfind('/');
    // "a/b/c.mis" gives the folder "a/b" and the file name "c.mis"; a path without a slash gives
    // an empty folder and itself as the name.
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    const std::string_view file_name =
        slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto failed = [&](std::string_view error) {
        return kr::err(std::string(path) + ": " + std::string(error));
    };

    Result<ConvertedObjects> converted = convert_objects(text, folder, resolver);
    if (!converted.ok()) {
        // The editor ends the object tree with a marker; what a script adds
        // after it (hand-written code the game does itself) need not stop
        // the mission, provided everything up to the marker converts.
        const std::size_t marker = text.find(kObjectWriteEnd);
        if (marker == std::string::npos) {
            return failed(converted.error());
        }
        // The cut falls behind the marker. The marker stays in the text, where its leading "//"
        // makes it a comment that walk_script skips.
        const std::size_t end = marker + kObjectWriteEnd.size();
        const std::string_view rest = ron::trim_white_space(std::string_view(text).substr(end));
        // With nothing but blanks after the marker, a second attempt would cut away nothing that
        // could have failed, so the first error stands.
        if (rest.empty()) {
            return failed(converted.error());
        }
        Result<ConvertedObjects> shortened =
            convert_objects(std::string_view(text).substr(0, end), folder, resolver);
        if (!shortened.ok()) {
            // The error reported is the one from the full script; that of the shortened attempt is
            // dropped.
            return failed(converted.error());
        }
        converted = std::move(shortened);
        result.notes.push_back(std::to_string(count_characters(rest)) +
                               " characters after the end of the mission ignored");
    }
    // Definitions or conditional blocks alone do not make a mission. The test also covers a
    // conversion that came from the shortened text.
    if (converted->mission.objects.empty()) {
        return failed("no mission objects in it (an empty or zero-filled file?)");
    }
    // The limit is applied whatever the innermost objects hold: the writer
    // alone would take a group or two more around objects with fewer
    // fields, and the words would then name a limit that is not the one
    // the mission met.
    if (const std::size_t groups = deepest_groups(converted->mission); groups > kDeepestGroups) {
        return failed("its groups stand " + std::to_string(groups) +
                      " inside each other, and a mission holds at most " +
                      std::to_string(kDeepestGroups));
    }
    // The natives listed are those of the conversion in use, so after a shortened attempt
    // functions behind the marker are not named in the header.
    Result<std::string> written = assets::write_mission_text(
        mission_header(file_name, converted->natives), converted->mission);
    if (!written.ok()) {
        // The depth error is recognised by its text, so this comparison must keep using the
        // writer's own constant.
        if (written.error() != ron::kWriterDepthError) {
            return kr::err(std::move(written).error());
        }
        // The user learns what in the mission is too deep, not how the
        // writer counts.
        return failed("its objects nest too deeply for a mission file");
    }
    // A text the game's reader refuses would be a mission imported that no
    // one can play.
    if (const Result<assets::Mission> loaded = assets::parse_mission(*written); !loaded.ok()) {
        return failed("the converted mission does not load: " + loaded.error());
    }
    // Moved only now, because the check above still had to read the text.
    result.text = std::move(written).value();
    return result;
}

}  // namespace kr::import
