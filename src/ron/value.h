#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ron/reader.h"

namespace kr::ron {

// Owns one value and copies it deeply, so that a Value holding values stays
// a plain, copyable value.
template <typename T>
class Box {
public:
    Box() = default;
    explicit Box(T value) : p_(std::make_unique<T>(std::move(value))) {}
    Box(const Box& other) : p_(other.p_ ? std::make_unique<T>(*other.p_) : nullptr) {}
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& other) {
        if (this != &other) {
            p_ = other.p_ ? std::make_unique<T>(*other.p_) : nullptr;
        }
        return *this;
    }
    Box& operator=(Box&&) noexcept = default;
    ~Box() = default;

    explicit operator bool() const { return p_ != nullptr; }
    T& operator*() const { return *p_; }
    T* operator->() const { return p_.get(); }

    friend bool operator==(const Box& a, const Box& b) {
        return a.p_ == nullptr ? b.p_ == nullptr : b.p_ != nullptr && *a.p_ == *b.p_;
    }

private:
    std::unique_ptr<T> p_;
};

struct Value;

// The name of a record, tuple or unit struct: one pointer, null when empty
// (as a plain tuple's name is). With std::string here a Value would take 64
// bytes instead of 40, and a tree of large nodes costs the allocator far more
// to build and drop: a whole data file's tree is read and dropped at once.
// Converts from and to text implicitly, so that it reads like a string.
class Name {
public:
    Name() = default;
    Name(std::string_view name);
    Name(const char* name) : Name(std::string_view(name)) {}
    Name(const std::string& name) : Name(std::string_view(name)) {}
    Name(const Name& other) : Name(other.view()) {}
    Name(Name&&) noexcept = default;
    Name& operator=(const Name& other) {
        if (this != &other) {
            *this = Name(other.view());
        }
        return *this;
    }
    Name& operator=(Name&&) noexcept = default;
    ~Name() = default;

    std::string_view view() const;
    bool empty() const { return block_ == nullptr; }
    std::string str() const { return std::string(view()); }
    operator std::string_view() const { return view(); }

    friend bool operator==(const Name& a, const Name& b) { return a.view() == b.view(); }
    friend bool operator==(const Name& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const Name& a, const char* b) { return a.view() == b; }

private:
    // The length (4 bytes) and then the bytes.
    std::unique_ptr<char[]> block_;
};

// `()`.
struct Unit {
    bool operator==(const Unit&) const = default;
};

// An integer as written: sign and magnitude, so that a reader can tell
// "fits i32" from "any number" without losing anything on the way.
struct Integer {
    bool negative = false;  // never set for zero
    std::uint64_t magnitude = 0;

    std::optional<std::int64_t> to_i64() const;
    bool fits_i32() const;
    float to_f32() const;
    bool operator==(const Integer&) const = default;
};

struct Char {
    char32_t cp = 0;
    bool operator==(const Char&) const = default;
};

struct Bytes {
    std::string bytes;
    bool operator==(const Bytes&) const = default;
};

struct List {
    std::vector<Value> elements;
    friend bool operator==(const List& a, const List& b);
};

struct MapEntry;
struct Field;

// Entries in written order; keys may be any value and may repeat.
struct Map {
    std::vector<MapEntry> entries;
    friend bool operator==(const Map& a, const Map& b);
};

// `(a, b)` with an empty name, or a tuple struct / tuple variant `Name(a, b)`.
struct Tuple {
    Name name;
    std::vector<Value> elements;
    friend bool operator==(const Tuple& a, const Tuple& b);
};

// `(x: 1)` with an empty name, or a named record `Name(x: 1)`; also `Name()`.
struct Struct {
    Name name;
    std::vector<Field> fields;
    friend bool operator==(const Struct& a, const Struct& b);
};

// A bare name: a unit struct or a unit variant.
struct UnitStruct {
    Name name;
    bool operator==(const UnitStruct&) const = default;
};

// `None` (empty) or `Some(v)`.
struct Optional {
    Box<Value> value;
    friend bool operator==(const Optional& a, const Optional& b);
};

// One value of any form the notation has, read without a schema.
struct Value {
    std::variant<Unit, bool, Char, Integer, double, std::string, Bytes, List, Map, Tuple, Struct,
                 UnitStruct, Optional>
        data;

    bool operator==(const Value&) const = default;
};

struct MapEntry {
    Value key;
    Value value;
    bool operator==(const MapEntry&) const = default;
};

struct Field {
    std::string name;
    Value value;
    bool operator==(const Field&) const = default;
};

// Compared member by member; defined here, where Value is complete.
inline bool operator==(const List& a, const List& b) {
    return a.elements == b.elements;
}
inline bool operator==(const Map& a, const Map& b) {
    return a.entries == b.entries;
}
inline bool operator==(const Tuple& a, const Tuple& b) {
    return a.name == b.name && a.elements == b.elements;
}
inline bool operator==(const Struct& a, const Struct& b) {
    return a.name == b.name && a.fields == b.fields;
}
inline bool operator==(const Optional& a, const Optional& b) {
    return a.value == b.value;
}

// Reads one value at the reading position (after blanks). Every compound
// value takes one nesting level, so deep nesting fails with the depth error.
ReadResult<Value> read_value(Reader& reader);

}  // namespace kr::ron
