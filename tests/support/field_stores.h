#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "assets/data/registry.h"
#include "game/fields.h"

// Registry records, record views and fields stores made in place for the
// tests of the typed game data.
namespace kr::test {

// A datablock record of `class_name` named `name`.
inline assets::FieldRecord record(std::string class_name, std::string name,
                                  assets::FieldList fields) {
    assets::FieldRecord r;
    r.class_name = std::move(class_name);
    r.name = std::move(name);
    r.fields = std::move(fields);
    r.def = true;
    return r;
}

inline game::RecordView view_of(const assets::FieldList& fields, std::string name = "Rec",
                                std::string class_name = "AnyDef") {
    game::RecordView view{std::move(name), std::move(class_name), {}};
    game::build_field_map(view.fields, fields);
    return view;
}

inline game::FieldsStore store_of(
    const std::vector<assets::FieldRecord>& records,
    const std::optional<std::vector<game::ScaleRecord>>& scales = std::nullopt) {
    game::FieldsStore store = game::new_fields_store();
    game::rebuild_fields_store(store, records, scales);
    return store;
}

// --- Tables of a typed record's members -----------------------------------

inline std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// One member of a typed record with its key and default.
template <typename R, typename T>
struct Member {
    const char* key;
    T R::*member;
    T fallback;
};

// For every member: an empty record gives the default; the key written in
// capitals with a value is read into that member; a present value that does
// not parse reads 0 or false, whatever the default.
template <typename R, typename T, std::size_t N, typename Build>
void check_members(const Member<R, T> (&members)[N], Build build) {
    const R empty = build(view_of({}));
    for (const Member<R, T>& m : members) {
        SCOPED_TRACE(m.key);
        EXPECT_EQ(empty.*(m.member), m.fallback);
        if constexpr (std::is_same_v<T, float>) {
            EXPECT_EQ(build(view_of({{upper(m.key), "7.25 m/s"}})).*(m.member), 7.25f);
            EXPECT_EQ(build(view_of({{m.key, "fast"}})).*(m.member), 0.0f);
            EXPECT_EQ(build(view_of({{m.key, ""}})).*(m.member), 0.0f);
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
            EXPECT_EQ(build(view_of({{upper(m.key), "-7"}})).*(m.member), -7);
            EXPECT_EQ(build(view_of({{m.key, "   "}})).*(m.member), 0);
        } else if constexpr (std::is_same_v<T, bool>) {
            EXPECT_EQ(build(view_of({{upper(m.key), m.fallback ? "0" : "1"}})).*(m.member),
                      !m.fallback);
            EXPECT_FALSE(build(view_of({{m.key, ""}})).*(m.member));
        } else {
            EXPECT_EQ(build(view_of({{upper(m.key), " as written "}})).*(m.member), " as written ");
        }
    }
}

}  // namespace kr::test
