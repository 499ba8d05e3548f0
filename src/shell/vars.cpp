#include "shell/vars.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <optional>
#include <utility>
#include <variant>

#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "platform/splitmix.h"
#include "platform/utf8.h"
#include "ron/reader.h"

namespace kr::shell {

namespace {

// Two characters read as an unsigned 8-bit hexadecimal number; a leading
// plus sign counts as part of the number, so "+F" is 15.
std::optional<int> read_hex_byte(std::string_view two) {
    if (two.size() != 2) {
        return std::nullopt;
    }
    if (two[0] == '+') {
        const int d = ascii_hex_value(two[1]);
        return d < 0 ? std::nullopt : std::optional<int>(d);
    }
    const int hi = ascii_hex_value(two[0]);
    const int lo = ascii_hex_value(two[1]);
    if (hi < 0 || lo < 0) {
        return std::nullopt;
    }
    return hi * 16 + lo;
}

// The control codes the earlier game's scripts use for text colours.
constexpr char kColourCodes[10] = {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0B, 0x0C, 0x0E, 0x0F};

// The slot table stays at most half full, so that a probe meets a free slot
// soon.
constexpr std::size_t kFirstSlots = 64;

// A hash that keys equal with ASCII letters folded share: eight bytes at a
// time with the 0x20 bit set, which folds A to Z onto a to z (and a few
// symbol pairs onto each other, which only the compare then tells apart).
std::size_t first_slot(const SettingIndex& index, std::string_view key) {
    constexpr std::uint64_t kFold = 0x2020202020202020u;
    constexpr std::uint64_t kMix = platform::kGoldenGamma;
    std::uint64_t hash = key.size() * kMix;
    std::size_t at = 0;
    for (; at + 8 <= key.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, key.data() + at, 8);
        hash = (hash ^ (word | kFold)) * kMix;
        hash ^= hash >> 29;
    }
    std::uint64_t tail = 0;
    if (at < key.size()) {
        std::memcpy(&tail, key.data() + at, key.size() - at);
    }
    hash = (hash ^ (tail | kFold)) * kMix;
    hash ^= hash >> 32;
    return static_cast<std::size_t>(hash) & (index.slots.size() - 1);
}

// Stored keys are mostly spelled as they are asked for: the bytes first.
bool same_key(std::string_view stored, std::string_view key) {
    return stored.size() == key.size() &&
           (key.empty() || std::memcmp(stored.data(), key.data(), key.size()) == 0 ||
            equals_ignore_ascii_case(stored, key));
}

// The place of the entry with `key` among those indexed, found in the table.
std::optional<std::size_t> indexed_place(const Vars& vars, std::string_view key) {
    const SettingIndex& index = vars.index;
    if (index.slots.empty()) {
        return std::nullopt;
    }
    const std::size_t mask = index.slots.size() - 1;
    for (std::size_t slot = first_slot(index, key);; slot = (slot + 1) & mask) {
        const std::uint32_t held = index.slots[slot];
        if (held == 0) {
            return std::nullopt;
        }
        if (same_key(vars.entries[held - 1].key, key)) {
            return held - 1;
        }
    }
}

// Enters entry `place` unless an earlier entry has its key: a list made
// directly may hold two, and the first is the one found.
void index_entry(Vars& vars, std::size_t place) {
    SettingIndex& index = vars.index;
    const std::string_view key = vars.entries[place].key;
    const std::size_t mask = index.slots.size() - 1;
    for (std::size_t slot = first_slot(index, key);; slot = (slot + 1) & mask) {
        std::uint32_t& held = index.slots[slot];
        if (held == 0) {
            held = static_cast<std::uint32_t>(place + 1);
            return;
        }
        if (same_key(vars.entries[held - 1].key, key)) {
            return;
        }
    }
}

void rebuild_index(Vars& vars) {
    SettingIndex& index = vars.index;
    std::size_t slots = kFirstSlots;
    while (slots < 2 * (vars.entries.size() + 1)) {
        slots *= 2;
    }
    index.slots.assign(slots, 0);
    for (std::size_t place = 0; place < vars.entries.size(); ++place) {
        index_entry(vars, place);
    }
    index.indexed = vars.entries.size();
}

// The index as the entries are now, before a change goes through it.
void sync_index(Vars& vars) {
    if (vars.index.indexed != vars.entries.size() || vars.index.slots.empty()) {
        rebuild_index(vars);
    }
}

// One counter for every list in the process: a list copied from another
// carries its stamp, and only a change of its own gives it a new one.
std::atomic<std::uint64_t> last_revision{0};

void stamp_change(Vars& vars) {
    vars.revision = last_revision.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The same form and the same payload, a float to the bit: 0 and -0 are
// equal numbers that are spelled apart.
bool same_value(const SettingValue& a, const SettingValue& b) {
    const auto* fa = std::get_if<SettingValue::Float>(&a.v);
    const auto* fb = std::get_if<SettingValue::Float>(&b.v);
    if (fa != nullptr || fb != nullptr) {
        return fa != nullptr && fb != nullptr &&
               std::bit_cast<std::uint32_t>(fa->value) == std::bit_cast<std::uint32_t>(fb->value);
    }
    return a == b;
}

bool index_in_step(const Vars& vars) {
    return vars.index.indexed == vars.entries.size() && !vars.index.slots.empty();
}

void append_entry(Vars& vars, SettingEntry entry) {
    sync_index(vars);
    stamp_change(vars);
    vars.entries.push_back(std::move(entry));
    if (2 * (vars.entries.size() + 1) > vars.index.slots.size()) {
        rebuild_index(vars);
        return;
    }
    index_entry(vars, vars.entries.size() - 1);
    vars.index.indexed = vars.entries.size();
}

}  // namespace

std::optional<std::size_t> find_setting(const Vars& vars, std::string_view key) {
    if (index_in_step(vars)) {
        return indexed_place(vars, key);
    }
    for (std::size_t i = 0; i < vars.entries.size(); ++i) {
        if (equals_ignore_ascii_case(vars.entries[i].key, key)) {
            return i;
        }
    }
    return std::nullopt;
}

void store_setting(Vars& vars, std::string_view key, SettingValue value) {
    if (const auto i = find_setting(vars, key)) {
        SettingValue& held = vars.entries[*i].value;
        // Storing the value a setting already has changes nothing, and the
        // readers that keep what they derived keep it.
        if (!same_value(held, value)) {
            held = std::move(value);
            sync_index(vars);
            stamp_change(vars);
        }
        return;
    }
    append_entry(vars, SettingEntry{std::string(key), std::move(value)});
}

void remove_setting(Vars& vars, std::string_view key) {
    if (const auto i = find_setting(vars, key)) {
        vars.entries.erase(vars.entries.begin() + static_cast<std::ptrdiff_t>(*i));
        // The later entries moved up a place.
        rebuild_index(vars);
        stamp_change(vars);
    }
}

bool has_setting(const Vars& vars, std::string_view key) {
    return find_setting(vars, key).has_value();
}

const SettingValue* find_setting_value(const Vars& vars, std::string_view key) {
    const auto i = find_setting(vars, key);
    return i ? &vars.entries[*i].value : nullptr;
}

std::optional<std::uint64_t> settings_revision(const Vars& vars) {
    if (!index_in_step(vars)) {
        return std::nullopt;
    }
    return vars.revision;
}

const std::string& SettingTextCache::text(const Vars& vars, std::string_view key) {
    const std::optional<std::uint64_t> revision = settings_revision(vars);
    if (!revision) {
        get_setting_string_into(vars, key, uncached_);
        return uncached_;
    }
    if (revision != revision_) {
        revision_ = revision;
        texts_.clear();
    }
    for (const auto& [held_key, held_text] : texts_) {
        if (held_key == key) {
            return held_text;
        }
    }
    // The keys are the few a caller reads every step; one that asks for
    // many different keys only makes the list start again.
    constexpr std::size_t kMostKeys = 32;
    if (texts_.size() == kMostKeys) {
        texts_.clear();
    }
    texts_.emplace_back(std::string(key), get_setting_string(vars, key));
    return texts_.back().second;
}

std::string setting_value_to_string(const SettingValue& value) {
    if (const auto* t = std::get_if<SettingValue::Text>(&value.v)) {
        return t->value;
    }
    if (const auto* i = std::get_if<SettingValue::Int>(&value.v)) {
        return std::to_string(i->value);
    }
    return platform::format_f64(static_cast<double>(std::get<SettingValue::Float>(value.v).value));
}

std::string get_setting_string(const Vars& vars, std::string_view key) {
    const SettingValue* value = find_setting_value(vars, key);
    return value ? setting_value_to_string(*value) : std::string();
}

void get_setting_string_into(const Vars& vars, std::string_view key, std::string& out) {
    const SettingValue* value = find_setting_value(vars, key);
    if (value == nullptr) {
        out.clear();
    } else if (const auto* t = std::get_if<SettingValue::Text>(&value->v)) {
        // Into the storage `out` already has: a caller reading every step
        // allocates nothing while the text fits.
        out.assign(t->value);
    } else {
        out = setting_value_to_string(*value);
    }
}

void set_setting_value(Vars& vars, std::string_view key, SettingValue value) {
    store_setting(vars, key, std::move(value));
}

void set_setting_text(Vars& vars, std::string_view key, std::string text) {
    SettingValue value(SettingValue::Text{std::move(text)});
    if (has_setting(vars, key)) {
        store_setting(vars, key, std::move(value));
    } else {
        append_entry(vars, SettingEntry{to_ascii_lower(key), std::move(value)});
    }
}

void set_setting_string(Vars& vars, std::string_view key, std::string_view text) {
    set_setting_text(vars, key, std::string(text));
}

void set_setting_bool(Vars& vars, std::string_view key, bool on) {
    set_setting_text(vars, key, on ? "1" : "0");
}

void set_setting_f32(Vars& vars, std::string_view key, float value) {
    set_setting_text(vars, key, platform::format_f32(value));
}

std::optional<double> find_setting_number(const Vars& vars, std::string_view key) {
    const SettingValue* value = find_setting_value(vars, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (const auto* i = std::get_if<SettingValue::Int>(&value->v)) {
        return static_cast<double>(i->value);
    }
    if (const auto* f = std::get_if<SettingValue::Float>(&value->v)) {
        return static_cast<double>(f->value);
    }
    return platform::parse_number_lenient(std::get<SettingValue::Text>(value->v).value);
}

double get_setting_f64(const Vars& vars, std::string_view key, double fallback) {
    const std::string text = get_setting_string(vars, key);
    if (ron::trim_white_space(text).empty()) {
        return fallback;
    }
    return platform::parse_number_lenient(text);
}

float get_setting_f32(const Vars& vars, std::string_view key, float fallback) {
    const SettingValue* value = find_setting_value(vars, key);
    if (!value) {
        return fallback;
    }
    return static_cast<float>(platform::parse_number_lenient(setting_value_to_string(*value)));
}

bool get_setting_bool(const Vars& vars, std::string_view key, bool fallback) {
    const SettingValue* value = find_setting_value(vars, key);
    if (!value) {
        return fallback;
    }
    const std::string text = setting_value_to_string(*value);
    if (equals_ignore_ascii_case(ron::trim_white_space(text), "true")) {
        return true;
    }
    return platform::parse_number_lenient(text) != 0;
}

void merge_settings(Vars& vars, const Vars& other) {
    for (const SettingEntry& entry : other.entries) {
        store_setting(vars, entry.key, entry.value);
    }
}

std::string nth_word(std::string_view text, std::size_t n) {
    std::size_t start = 0;
    for (std::size_t piece = 0;; ++piece) {
        std::size_t end = start;
        while (end < text.size() && !is_space_tab_or_newline(text[end])) {
            ++end;
        }
        if (piece == n) {
            return std::string(text.substr(start, end - start));
        }
        if (end >= text.size()) {
            return {};
        }
        start = end + 1;
    }
}

std::size_t count_words(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    std::size_t blanks = 0;
    for (char c : text) {
        blanks += is_space_tab_or_newline(c) ? 1 : 0;
    }
    return blanks + (is_space_tab_or_newline(text.back()) ? 0 : 1);
}

std::string unescape_script_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            ++i;
            continue;
        }
        const char e = text[i + 1];
        switch (e) {
            case 'n':
                out += '\n';
                i += 2;
                break;
            case 'r':
                out += '\r';
                i += 2;
                break;
            case 't':
                out += '\t';
                i += 2;
                break;
            case 'c':
                if (i + 2 < text.size() && text[i + 2] >= '0' && text[i + 2] <= '9') {
                    out += kColourCodes[text[i + 2] - '0'];
                    i += 3;
                } else {
                    out += 'c';
                    i += 2;
                }
                break;
            case 'x':
                if (const auto byte = read_hex_byte(text.substr(i + 2, 2))) {
                    append_utf8(out, static_cast<char32_t>(*byte));
                    i += 4;
                } else {
                    out += 'x';
                    i += 2;
                }
                break;
            default:
                // The escaped character itself; a multi-byte character's
                // remaining bytes follow as ordinary characters.
                out += e;
                i += 2;
                break;
        }
    }
    return out;
}

}  // namespace kr::shell
