/*
 * Loads a data file as text, parses it into records and exposes their contents through helpers
 * that work on whichever kind a record holds. A test usually passes the text from read_builtin to
 * read_defs, then flattens a record with written_fields and looks up single values with value_of.
 * Read and parse failures are recorded as non-fatal test failures, so the caller carries on with
 * an empty result.
 */
#pragma once

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "assets/data/def_fields.h"
#include "assets/data/def_reader.h"
#include "assets/data/defs.h"

// Reading the program's own data files in tests: the committed files under
// KR_BUILTIN_DIR and the values their records hold.
namespace kr::assets {

// Binary mode keeps the line endings as they are on disk. A file that can't be opened yields an
// empty string after the failed expectation.
inline std::string read_builtin(std::string_view relative) {
    const std::string path = std::string(KR_BUILTIN_DIR) + "/" + std::string(relative);
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<Def> read_defs(std::string_view text) {
    auto defs = read_def_list(text);
    EXPECT_TRUE(defs.ok()) << (defs.ok() ? "" : defs.error().to_string());
    return defs.ok() ? *defs : std::vector<Def>();
}

inline std::string name_of(const Def& def) {
    return std::visit([](const auto& r) { return r.name; }, def);
}

inline std::optional<std::string> parent_of(const Def& def) {
    return std::visit([](const auto& r) { return r.parent; }, def);
}

// A Generic record keeps its values in `fields`, so for that kind any field at all counts as
// extra.
inline bool extra_is_empty(const Def& def) {
    return std::visit(
        [](const auto& r) {
            if constexpr (std::is_same_v<std::decay_t<decltype(r)>, Generic>) {
                return r.fields.empty();
            } else {
                return r.extra.empty();
            }
        },
        def);
}

// The written texts and numbers of a typed record by field name, `parent`
// included, in the kind's order; `name` and `extra` are left out.
inline FieldList written_fields(const Def& def) {
    // Stays empty for a Generic record, which is skipped below.
    FieldList out;
    std::visit(
        [&](const auto& record) {
            using R = std::decay_t<decltype(record)>;
            if constexpr (!std::is_same_v<R, Generic>) {
                for (const auto& spec : FieldTable<R>::fields) {
                    // The slot is a variant of member pointers, so the visit gives each field its
                    // own static type; types other than the two optionals tested here are passed
                    // over.
                    std::visit(
                        [&](auto member) {
                            const auto& value = record.*member;
                            using T = std::decay_t<decltype(value)>;
                            if constexpr (std::is_same_v<T, std::optional<std::string>>) {
                                if (value) {
                                    out.emplace_back(spec.name, *value);
                                }
                            } else if constexpr (std::is_same_v<T, std::optional<NumberText>>) {
                                if (value) {
                                    out.emplace_back(spec.name, value->text());
                                }
                            }
                        },
                        spec.slot);
                }
            }
        },
        def);
    return out;
}

// The key must match exactly, case included, and the first match wins. A field written as empty
// text returns an empty string, not nullopt.
inline std::optional<std::string> value_of(const FieldList& fields, std::string_view key) {
    for (const auto& [k, v] : fields) {
        if (k == key) {
            return v;
        }
    }
    return std::nullopt;
}

}  // namespace kr::assets
