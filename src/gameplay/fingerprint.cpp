#include "gameplay/fingerprint.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/ascii.h"
#include "platform/fnv1a.h"

namespace kr::gameplay {

namespace {

std::string record_text(const assets::FieldRecord& record) {
    std::vector<std::pair<std::string, std::string>> fields;
    fields.reserve(record.fields.size());
    for (const auto& [key, value] : record.fields) {
        fields.emplace_back(to_ascii_lower(key), to_ascii_lower(value));
    }
    std::sort(fields.begin(), fields.end());
    std::string text = to_ascii_lower(record.name);
    text += '|';
    text += to_ascii_lower(record.class_name);
    for (const auto& [key, value] : fields) {
        text += '|';
        text += key;
        text += '=';
        text += value;
    }
    return text;
}

}  // namespace

DefinitionFingerprint definition_fingerprint(const assets::DefRegistry& registry) {
    std::vector<std::string> texts;
    texts.reserve(registry.entries.size());
    for (const assets::DefRegistryEntry& entry : registry.entries) {
        const std::string_view cls = entry.record.class_name;
        if (equals_ignore_ascii_case(cls, "sounddef") ||
            equals_ignore_ascii_case(cls, "sounddescdef")) {
            continue;
        }
        texts.push_back(record_text(entry.record));
    }
    // A record loaded twice (the game data files are read again when a
    // server starts its mission, and records that are no datablocks are
    // stored anew each time) is still one definition: the digest describes
    // what is defined, not how often it was read, or no client that read the
    // files once could ever match the server.
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    platform::Fnv1a64 hash;
    for (const std::string& text : texts) {
        hash.feed(text);
        hash.feed_zero();
    }
    return {hash.value, static_cast<std::uint32_t>(texts.size())};
}

}  // namespace kr::gameplay
