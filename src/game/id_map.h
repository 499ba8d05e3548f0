#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/panic.h"

// A map from object ids to values held as one vector sorted by id. The
// snapshots and the server's per-client replication state hold a few dozen
// entries each, built and dropped every step for every client; a vector
// costs one allocation where a tree costs one a node, and its lookups stay
// in a few cache lines. Iteration is in ascending id order, as a std::map's.
// Inserting or erasing moves the later entries: iterators and references do
// not survive a change.
namespace kr::game {

template <typename V>
class IdMap {
public:
    using key_type = std::uint32_t;
    using mapped_type = V;
    using value_type = std::pair<std::uint32_t, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    IdMap() = default;

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }
    void reserve(std::size_t n) { entries_.reserve(n); }

    iterator find(std::uint32_t id) {
        const auto at = lower(id);
        return at != entries_.end() && at->first == id ? at : entries_.end();
    }
    const_iterator find(std::uint32_t id) const {
        const auto at = lower(id);
        return at != entries_.end() && at->first == id ? at : entries_.end();
    }
    bool contains(std::uint32_t id) const { return find(id) != end(); }

    V& at(std::uint32_t id) {
        const auto found = find(id);
        if (found == end()) {
            platform::panic("IdMap::at: no entry for id " + std::to_string(id));
        }
        return found->second;
    }
    const V& at(std::uint32_t id) const {
        const auto found = find(id);
        if (found == end()) {
            platform::panic("IdMap::at: no entry for id " + std::to_string(id));
        }
        return found->second;
    }

    V& operator[](std::uint32_t id) {
        auto at = lower(id);
        if (at == entries_.end() || at->first != id) {
            at = entries_.emplace(at, id, V{});
        }
        return at->second;
    }

    // Adds the entry when the id is not there yet, as std::map::emplace.
    template <typename... Args>
    std::pair<iterator, bool> emplace(std::uint32_t id, Args&&... args) {
        auto at = lower(id);
        if (at != entries_.end() && at->first == id) {
            return {at, false};
        }
        // Ids arriving in ascending order append without a search's cost.
        return {entries_.emplace(at, std::piecewise_construct, std::forward_as_tuple(id),
                                 std::forward_as_tuple(std::forward<Args>(args)...)),
                true};
    }

    template <typename T>
    std::pair<iterator, bool> insert_or_assign(std::uint32_t id, T&& value) {
        auto at = lower(id);
        if (at != entries_.end() && at->first == id) {
            at->second = std::forward<T>(value);
            return {at, false};
        }
        return {entries_.emplace(at, id, std::forward<T>(value)), true};
    }

    std::size_t erase(std::uint32_t id) {
        const auto found = find(id);
        if (found == end()) {
            return 0;
        }
        entries_.erase(found);
        return 1;
    }
    iterator erase(const_iterator at) { return entries_.erase(at); }

    bool operator==(const IdMap&) const = default;

private:
    iterator lower(std::uint32_t id) {
        if (entries_.empty() || entries_.back().first < id) {
            return entries_.end();
        }
        return std::lower_bound(
            entries_.begin(), entries_.end(), id,
            [](const value_type& e, std::uint32_t key) { return e.first < key; });
    }
    const_iterator lower(std::uint32_t id) const {
        if (entries_.empty() || entries_.back().first < id) {
            return entries_.end();
        }
        return std::lower_bound(
            entries_.begin(), entries_.end(), id,
            [](const value_type& e, std::uint32_t key) { return e.first < key; });
    }

    std::vector<value_type> entries_;
};

}  // namespace kr::game
