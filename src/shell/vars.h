#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/setting_value.h"

namespace kr::shell {

// One stored setting. Every read renders it as text first, so the kind only
// decides how the value is spelled; a new value is the empty text.
using SettingValue = FormValue<TextForm, IntForm, FloatForm>;

struct SettingEntry {
    // Spelled as it was when the entry was first appended.
    std::string key;
    SettingValue value;
    bool operator==(const SettingEntry&) const = default;
};

// Where each entry of a Vars is, by its key with ASCII letters folded: an
// open-addressed table of entry places (plus one, 0 for a free slot), for
// settings that are read several times every step. It belongs to the
// functions below, which keep it; it covers the first `indexed` entries.
struct SettingIndex {
    std::vector<std::uint32_t> slots;
    std::size_t indexed = 0;
};

// The run-time settings: entries in insertion order, compared with only ASCII
// letters folded. Keys stay unique under that comparison, an entry never moves
// while it exists, and a replaced value keeps the key text of the first write.
// The entries may be read as they are; a change goes through the functions
// below, which keep the index. A list filled or cleared directly is noticed by
// its length and read by a scan until the next change through them.
struct Vars {
    std::vector<SettingEntry> entries;
    SettingIndex index = {};
    // Stamped by every change through the functions below with a number that
    // no other change of any Vars in the process has had, so that two lists
    // with one stamp are copies of one content (settings_revision).
    std::uint64_t revision = 0;
    // The settings alone: neither the index nor the stamp says anything of
    // its own.
    bool operator==(const Vars& other) const { return entries == other.entries; }
};

// The index of the first entry whose key equals `key` with ASCII letters folded.
std::optional<std::size_t> find_setting(const Vars& vars, std::string_view key);
// Replaces the value in place (key text untouched) or appends the key as given.
void store_setting(Vars& vars, std::string_view key, SettingValue value);
// Removes the entry if there is one; later entries move up in order.
void remove_setting(Vars& vars, std::string_view key);
bool has_setting(const Vars& vars, std::string_view key);
// The only operation that lends out a reference into the store.
const SettingValue* find_setting_value(const Vars& vars, std::string_view key);

// What the settings are as a number for callers that derive something from
// them once and keep it: equal stamps from any two reads mean the same
// settings. None for a list filled or cleared directly since its last change
// through the functions below, whose content no stamp tells.
std::optional<std::uint64_t> settings_revision(const Vars& vars);

// The texts of settings read by name again and again (every step), each
// rendered once and kept until the settings change.
class SettingTextCache {
public:
    // get_setting_string of the key; valid until the next call or change.
    const std::string& text(const Vars& vars, std::string_view key);

private:
    std::optional<std::uint64_t> revision_;
    std::vector<std::pair<std::string, std::string>> texts_;
    std::string uncached_;
};

// Text as it is, an integer in decimal, a float in six significant digits
// ("0.8", "2", "1e-005").
std::string setting_value_to_string(const SettingValue& value);
// The rendered value, or an empty text when the key is absent.
std::string get_setting_string(const Vars& vars, std::string_view key);
void get_setting_string_into(const Vars& vars, std::string_view key, std::string& out);

// store_setting with the key spelled as given.
void set_setting_value(Vars& vars, std::string_view key, SettingValue value);
// A text value. A key that is new is stored in ASCII lower case, so that keys
// made from user or script input all share one spelling; a present key keeps
// its own.
void set_setting_text(Vars& vars, std::string_view key, std::string text);
void set_setting_string(Vars& vars, std::string_view key, std::string_view text);
// "1" or "0".
void set_setting_bool(Vars& vars, std::string_view key, bool on);
// The six-significant-digit text of the value, stored as text.
void set_setting_f32(Vars& vars, std::string_view key, float value);

// The value as a number: an integer or float as it is, a text by its leading
// number (0 when none leads it); none when the key is absent.
std::optional<double> find_setting_number(const Vars& vars, std::string_view key);

// The leading number of the text; the default when the key is absent or its
// text is blank.
double get_setting_f64(const Vars& vars, std::string_view key, double fallback);
// The leading number of the text at 32 bits; the default only when the key is
// absent, so a blank text reads 0.
float get_setting_f32(const Vars& vars, std::string_view key, float fallback);
// On for the word true in any ASCII case (blanks around it allowed) and for
// any non-zero leading number; the default when the key is absent.
bool get_setting_bool(const Vars& vars, std::string_view key, bool fallback);

// Stores every entry of `other`, in its order, into `vars`.
void merge_settings(Vars& vars, const Vars& other);

// Piece n (from 0) of the text cut at every space, TAB or LF; adjacent
// separators make empty pieces. Empty when there is no such piece.
std::string nth_word(std::string_view text, std::size_t n);
// The number of blanks (space, TAB, LF) plus one when the text does not end
// in one; 0 for the empty text.
std::size_t count_words(std::string_view text);
// Resolves the escapes inside a quoted literal of the earlier game's scripts:
// \n \r \t, the colour codes \c0 to \c9, \xHH, and a backslash before any
// other character standing for that character.
std::string unescape_script_text(std::string_view text);

}  // namespace kr::shell
