/*
 * Turns typed mission objects into records whose fields are plain texts. mission_object_to_generic
 * does the joining: it takes the class and name, converts a group's children by calling itself,
 * and gets the parent and the fields from the two functions above it. flatten_mission_object
 * visits the variant, and the record's field table then decides which fields appear.
 * flatten_mission_objects converts the whole mission first and only then grafts the conditional
 * blocks onto the converted tree.
 */
#include "assets/data/mission_flat.h"

#include <iterator>
#include <type_traits>
#include <utility>
#include <variant>

#include "assets/data/def_convert.h"
#include "assets/data/mission_fields.h"
#include "platform/ascii.h"

namespace kr::assets {

namespace {

// The source texts of a present value.
std::string flat_text(const std::string& text) {
    return text;
}
std::string flat_text(const NumberText& number) {
    return number.text();
}
std::string flat_text(const TripleText& triple) {
    return join_triple_text(triple);
}
std::string flat_text(const QuadText& quad) {
    return join_quad_text(quad);
}

template <typename R>
std::vector<FlatField> flatten_object_record(const R& record) {
    using Table = FieldTable<R>;
    // The slots' member pointers are applied to Table::Record, which may be a base of R, as
    // PlacedObject is of PowerUp.
    const typename Table::Record& owner = record;
    std::vector<FlatField> out;
    for (const auto& spec : Table::fields) {
        // `parent` has to be skipped by name: it is an optional text and would otherwise pass the
        // type test below.
        if (spec.name == "name" || spec.name == "parent" || spec.name == "extra") {
            continue;
        }
        std::visit(
            [&](auto member) {
                const auto& value = owner.*member;
                using Member = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<Member, std::optional<std::string>> ||
                              std::is_same_v<Member, std::optional<NumberText>> ||
                              std::is_same_v<Member, std::optional<TripleText>> ||
                              std::is_same_v<Member, std::optional<QuadText>>) {
                    // A text written as "" is present and gives an entry with an empty value; only
                    // an absent one is left out.
                    if (value) {
                        out.push_back({std::string(spec.name), {}, flat_text(*value)});
                    }
                }
                // The remaining forms are the identity and `extra`, skipped
                // above, and a group's children, which are members rather
                // than fields.
            },
            spec.slot);
    }
    extend_flat_fields(out, owner.extra);
    return out;
}

}  // namespace

std::vector<FlatField> flatten_mission_object(const MissionObject& object) {
    return std::visit(
        [](const auto& record) -> std::vector<FlatField> {
            using R = std::decay_t<decltype(record)>;
            // A Generic already holds its fields as a list, and the compile-time branch keeps the
            // table walk from being instantiated for it.
            if constexpr (std::is_same_v<R, Generic>) {
                return generic_fields_to_flat(record.fields);
            } else {
                return flatten_object_record(record);
            }
        },
        static_cast<const MissionObject::Variant&>(object));
}

std::optional<std::string> mission_object_parent(const MissionObject& object) {
    return std::visit(
        [](const auto& record) -> std::optional<std::string> {
            using R = std::decay_t<decltype(record)>;
            // Group has no `parent` member, so the other branch would not compile for it.
            if constexpr (std::is_same_v<R, Group>) {
                return std::nullopt;
            } else {
                return record.parent;
            }
        },
        static_cast<const MissionObject::Variant&>(object));
}

FieldRecord mission_object_to_generic(const MissionObject& object) {
    FieldRecord out;
    std::visit(
        [&](const auto& record) {
            using R = std::decay_t<decltype(record)>;
            if constexpr (std::is_same_v<R, Generic>) {
                out.class_name = record.class_name;
                out.def = record.def;
            } else {
                // The tags run parallel to the variant's alternatives: a Sky has index 3 and gets
                // "Sky". A Generic would get "Other" this way, hence its own branch.
                out.class_name = std::string(kMissionObjectTags[object.index()]);
            }
            out.name = record.name;
            if constexpr (std::is_same_v<R, Group>) {
                out.children.reserve(record.children.size());
                for (const MissionObject& child : record.children) {
                    out.children.push_back(mission_object_to_generic(child));
                }
            }
        },
        static_cast<const MissionObject::Variant&>(object));
    out.parent = mission_object_parent(object);
    out.fields = flat_fields_to_record_fields(flatten_mission_object(object));
    return out;
}

// The result points into `root` and holds only until a children list on the way to it changes.
const FieldRecord* find_mission_object_by_name(const FieldRecord& root, std::string_view name) {
    if (equals_ignore_ascii_case(root.name, name)) {
        return &root;
    }
    for (const FieldRecord& child : root.children) {
        if (const FieldRecord* found = find_mission_object_by_name(child, name)) {
            return found;
        }
    }
    return nullptr;
}

std::vector<FieldRecord> flatten_mission_objects(const Mission& mission) {
    std::vector<FieldRecord> top;
    top.reserve(mission.objects.size());
    for (const MissionObject& object : mission.objects) {
        top.push_back(mission_object_to_generic(object));
    }
    // Blocks are applied in order to the same growing tree, so a block can add to an object that
    // an earlier block brought in.
    for (const Conditional& block : mission.conditional) {
        if (block.unless.second.empty()) {
            continue;
        }
        std::vector<FieldRecord> added;
        added.reserve(block.objects.size());
        for (const MissionObject& object : block.objects) {
            added.push_back(mission_object_to_generic(object));
        }
        // Searched anew for each block, since an insertion into `top` or a children list can move
        // the records an older pointer led to.
        FieldRecord* target = nullptr;
        for (const FieldRecord& root : top) {
            if (const FieldRecord* found = find_mission_object_by_name(root, block.add_to)) {
                // The tree is ours and not const: the search only hands back
                // a const view of it.
                target = const_cast<FieldRecord*>(found);
                break;
            }
        }
        std::vector<FieldRecord>& into = target != nullptr ? target->children : top;
        into.insert(into.end(), std::make_move_iterator(added.begin()),
                    std::make_move_iterator(added.end()));
    }
    return top;
}

}  // namespace kr::assets
