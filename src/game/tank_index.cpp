#include "game/tank_index.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "game/map_objects.h"
#include "game/tank_zones.h"
#include "game/world.h"

namespace kr::game {

namespace {

bool before(const TankIndexEntry& a, const TankIndexEntry& b) {
    return a.min_x < b.min_x || (a.min_x == b.min_x && a.slot < b.slot);
}

float half_diagonal(const Tank& tank) {
    return tank.params->box_figures.half_diagonal;
}

bool same_bits(const Vec3& a, const Vec3& b) {
    return std::memcmp(&a, &b, sizeof(Vec3)) == 0;
}

// Whether the box was taken from this pose and own box, bit for bit.
inline bool taken_from(const TakenTankBox& kept, const Tank& tank, const Bounds& local) {
    return kept.taken && same_bits(kept.position, tank.position) &&
           same_bits(kept.rotation[0], tank.rotation[0]) &&
           same_bits(kept.rotation[1], tank.rotation[1]) &&
           same_bits(kept.rotation[2], tank.rotation[2]) && same_bits(kept.local_min, local.min) &&
           same_bits(kept.local_max, local.max);
}

// tank_world_box of the tank in `slot`, the kept one when the slot last took
// its box from the same pose and own box, bit for bit.
Bounds world_box_of(TankIndex& index, std::uint32_t slot, const Tank& tank) {
    if (index.taken.size() <= slot) {
        index.taken.resize(slot + 1u);
    }
    TakenTankBox& kept = index.taken[slot];
    const Bounds local = tank_box(*tank.params);
    if (taken_from(kept, tank, local)) {
        return kept.box;
    }
    kept = TakenTankBox{tank.position, tank.rotation,        local.min,
                        local.max,     tank_world_box(tank), true};
    return kept.box;
}

// Takes the slot's box and files it; the slot must not be filed yet. A
// whole rebuild appends and sorts once at the end; a single refiling keeps
// the sweep sorted as it goes.
void file_slot(World& world, std::uint32_t slot, bool keep_sorted) {
    TankIndex& index = world.tank_index;
    const Tank& tank = world.tanks[slot];
    if (!tank.params) {
        // No box to take: a tank without a definition is always a candidate
        // and its searcher decides.
        index.boxes[slot] = Bounds{};
        index.unbounded.push_back(slot);
        return;
    }
    const Bounds box = world_box_of(index, slot, tank);
    index.boxes[slot] = box;
    index.largest_reach = std::max(index.largest_reach, half_diagonal(tank));
    if (!std::isfinite(box.min.x) || !std::isfinite(box.max.x)) {
        index.unbounded.push_back(slot);
        return;
    }
    index.widest =
        std::max(index.widest, static_cast<double>(box.max.x) - static_cast<double>(box.min.x));
    const TankIndexEntry entry{box.min.x, slot};
    if (keep_sorted) {
        index.sweep.insert(std::upper_bound(index.sweep.begin(), index.sweep.end(), entry, before),
                           entry);
    } else {
        index.sweep.push_back(entry);
    }
}

// Refiles a slot that stays bounded in place when its new entry sorts
// between the same neighbours, as a tank's move of one step mostly does:
// the sweep then reads as after taking the entry out and putting it back.
// False, with nothing changed, when the slot must be refiled in full.
bool refile_in_place(World& world, std::uint32_t slot,
                     std::vector<TankIndexEntry>::iterator filed) {
    TankIndex& index = world.tank_index;
    const Tank& tank = world.tanks[slot];
    if (!tank.params) {
        return false;
    }
    const Bounds box = world_box_of(index, slot, tank);
    if (!std::isfinite(box.min.x) || !std::isfinite(box.max.x)) {
        return false;
    }
    const TankIndexEntry entry{box.min.x, slot};
    if ((filed != index.sweep.begin() && !before(*std::prev(filed), entry)) ||
        (std::next(filed) != index.sweep.end() && !before(entry, *std::next(filed)))) {
        return false;
    }
    index.boxes[slot] = box;
    index.largest_reach = std::max(index.largest_reach, half_diagonal(tank));
    index.widest =
        std::max(index.widest, static_cast<double>(box.max.x) - static_cast<double>(box.min.x));
    *filed = entry;
    return true;
}

}  // namespace

void open_tank_index(World& world) {
    TankIndex& index = world.tank_index;
    index.boxes.assign(world.tanks.size(), Bounds{});
    index.sweep.clear();
    index.unbounded.clear();
    index.sweep.reserve(world.tanks.size());
    index.widest = 0.0;
    index.largest_reach = 0.0f;
    for (std::size_t slot = 0; slot < world.tanks.size(); ++slot) {
        file_slot(world, static_cast<std::uint32_t>(slot), false);
    }
    // Slots are unique, so the order is total and the same as one sorted
    // insert at a time.
    std::sort(index.sweep.begin(), index.sweep.end(), before);
    index.zones.clear();
    index.pickups.clear();
    for (std::size_t i = 0; i < world.map_objects.size(); ++i) {
        const MapObject& object = world.map_objects[i];
        index.zones.push_back(object_zone_frame(object));
        if (map_object_power_up(object).ai_pickup) {
            index.pickups.push_back(static_cast<std::uint32_t>(i));
        }
    }
    index.open = true;
}

void reindex_tank(World& world, std::size_t slot) {
    TankIndex& index = world.tank_index;
    if (!index.open || slot >= index.boxes.size()) {
        return;
    }
    const auto filed = static_cast<std::uint32_t>(slot);
    const auto in_sweep = std::find_if(index.sweep.begin(), index.sweep.end(),
                                       [&](const TankIndexEntry& e) { return e.slot == filed; });
    if (in_sweep != index.sweep.end()) {
        if (refile_in_place(world, filed, in_sweep)) {
            return;
        }
        index.sweep.erase(in_sweep);
    } else {
        std::erase(index.unbounded, filed);
    }
    file_slot(world, filed, true);
}

void close_tank_index(World& world) {
    TankIndex& index = world.tank_index;
    index.open = false;
    index.boxes.clear();
    index.sweep.clear();
    index.unbounded.clear();
    index.zones.clear();
    index.pickups.clear();
}

Bounds stepping_tank_box(const World& world, const Tank& tank) {
    const TankIndex& index = world.tank_index;
    if (index.stepping < index.taken.size()) {
        const TakenTankBox& kept = index.taken[index.stepping];
        if (taken_from(kept, tank, tank_box(*tank.params))) {
            return kept.box;
        }
    }
    return tank_world_box(tank);
}

bool index_covers_map_objects(const World& world) {
    return world.tank_index.open && world.tank_index.zones.size() == world.map_objects.size();
}

const std::vector<std::uint32_t>* indexed_pickups(const World& world) {
    return index_covers_map_objects(world) ? &world.tank_index.pickups : nullptr;
}

BorrowedSlots::BorrowedSlots(World& world)
    : world_(world), slots_(std::move(world.tank_index.spare_slots)) {
    world.tank_index.spare_slots.clear();
    slots_.clear();
}

BorrowedSlots::~BorrowedSlots() {
    std::vector<std::uint32_t>& spare = world_.tank_index.spare_slots;
    if (slots_.capacity() > spare.capacity()) {
        slots_.clear();
        spare = std::move(slots_);
    }
}

Bounds indexed_tank_box(const World& world, std::uint32_t slot) {
    const TankIndex& index = world.tank_index;
    const Tank& tank = world.tanks[slot];
    if (index.open && slot < index.boxes.size() && tank.params) {
        return index.boxes[slot];
    }
    return tank_world_box(tank);
}

void tanks_near(const World& world, const Bounds& box, std::vector<std::uint32_t>& slots) {
    slots.clear();
    const TankIndex& index = world.tank_index;
    const std::size_t count = world.tanks.size();
    if (!index.open) {
        for (std::size_t slot = 0; slot < count; ++slot) {
            slots.push_back(static_cast<std::uint32_t>(slot));
        }
        return;
    }
    // A box that overlaps has its min_x within `widest` below box.min.x. The
    // bound is taken in double and lowered by a margin far above the
    // rounding of that subtraction, so no such box is ever left out.
    const double from = static_cast<double>(box.min.x);
    const double lowest = from - index.widest - (1.0 + 1e-9 * (std::fabs(from) + index.widest));
    auto it = std::lower_bound(
        index.sweep.begin(), index.sweep.end(), lowest,
        [](const TankIndexEntry& e, double x) { return static_cast<double>(e.min_x) < x; });
    for (; it != index.sweep.end() && it->min_x <= box.max.x; ++it) {
        if (bounds_overlap(index.boxes[it->slot], box)) {
            slots.push_back(it->slot);
        }
    }
    slots.insert(slots.end(), index.unbounded.begin(), index.unbounded.end());
    for (std::size_t slot = index.boxes.size(); slot < count; ++slot) {
        slots.push_back(static_cast<std::uint32_t>(slot));
    }
    std::sort(slots.begin(), slots.end());
}

}  // namespace kr::game
