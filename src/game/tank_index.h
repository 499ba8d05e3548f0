#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/statics.h"

// The world step's broad phase for its searches of the tanks near a box: the
// world box of every tank, taken once when the step begins and again for a
// tank after its own control step has moved it, kept sorted by the box's
// lowest x, so that a search looks only at the tanks whose x range can reach
// the box instead of turning every tank's box into the world. It is open only
// inside the step, where a tank moves in its own control step alone; every
// search outside the step visits every tank, as does the search of a segment
// that tests tanks where they stood some time ago.
namespace kr::game {

struct World;
struct Tank;

// The rows of the inverse of a map object's 3 × 3 part before the division
// by its determinant, as the zone test takes them. Map objects do not move
// inside the step, so the index takes them once when it opens instead of
// every tank's zone test taking them again for every object.
struct ZoneFrame {
    Vec3 r0;
    Vec3 r1;
    Vec3 r2;
    float det = 0.0f;
    // The determinant is finite and not 0: only such a frame can hold a
    // point, and every tank asks every frame.
    bool usable = false;
};

// What a tank's world box is made of and the box it made: the same pose and
// own box give the same world box, so a tank that has not moved since its
// box was last taken need not have it taken again.
struct TakenTankBox {
    Vec3 position;
    RotationMatrix rotation{};
    Vec3 local_min;
    Vec3 local_max;
    Bounds box;
    bool taken = false;
};

struct TankIndexEntry {
    float min_x = 0.0f;
    std::uint32_t slot = 0;
};

struct TankIndex {
    // The world box of the tank in each slot when it was last taken.
    std::vector<Bounds> boxes;
    // The slots whose box has a finite x range, by min_x, then by slot.
    std::vector<TankIndexEntry> sweep;
    // The slots whose box has none; every search gets them.
    std::vector<std::uint32_t> unbounded;
    // The widest x range in the sweep; it only grows while the index is open.
    double widest = 0.0;
    // The largest half diagonal of a tank's own box: however the tank is
    // turned, no part of its box is farther than that from the box centre.
    float largest_reach = 0.0f;
    bool open = false;
    // The last box taken in each slot, kept while the index is closed: the
    // next step's opening finds most tanks where the last step left them.
    std::vector<TakenTankBox> taken;
    // The zone frame of each map object, in the world's order; taken when the
    // index opens.
    std::vector<ZoneFrame> zones;
    // The map objects, by their place in the world's list and in its order,
    // whose power-up has bots steer to it; taken when the index opens.
    std::vector<std::uint32_t> pickups;
    // The slot of the tank taking its control step, out of its slot; only
    // ever a guess of where its last box was taken.
    std::size_t stepping = 0;
    // The buffer that searches run with the world to hand borrow for their
    // slots (BorrowedSlots), so that they do not allocate one each; empty
    // between searches.
    std::vector<std::uint32_t> spare_slots;
};

// The index's spare buffer of slots, emptied, for one search, and given back
// with its capacity when the search is done. A search that borrows while
// another holds it gets a buffer of its own.
class BorrowedSlots {
public:
    explicit BorrowedSlots(World& world);
    ~BorrowedSlots();
    BorrowedSlots(const BorrowedSlots&) = delete;
    BorrowedSlots& operator=(const BorrowedSlots&) = delete;

    std::vector<std::uint32_t>& slots() { return slots_; }

private:
    World& world_;
    std::vector<std::uint32_t> slots_;
};

// Takes every tank's world box and every map object's zone frame; searches
// and zone tests use the index until it is closed.
void open_tank_index(World& world);

// Takes the box of the tank in `slot` again after the tank has moved. Does
// nothing while the index is closed or for a slot added after it opened.
void reindex_tank(World& world, std::size_t slot);

void close_tank_index(World& world);

// tank_world_box of the tank taking its control step: the box its slot last
// took when the pose and own box it was taken from are the same bits.
Bounds stepping_tank_box(const World& world, const Tank& tank);

// Whether what the index took of the map objects when it opened (their zone
// frames, the bots' pick-ups) is theirs still: map objects neither move nor
// come or go while it is open, but one added since is not in it.
bool index_covers_map_objects(const World& world);

// The map objects bots steer to for their power-up, while the index covers
// the map objects; none otherwise, and the caller looks at each.
const std::vector<std::uint32_t>* indexed_pickups(const World& world);

// The world box of the tank in `slot`, the same as its tank_world_box: the
// index's copy while the index holds the slot, taken anew otherwise. A tank
// moves only in its own control step, during which its slot is out of play,
// or by being placed, and both take its box again.
Bounds indexed_tank_box(const World& world, std::uint32_t slot);

// The slots, in ascending order, of every tank whose world box may overlap
// `box`: each tank whose tank_world_box overlaps it is among them (with the
// index closed, every slot). Removed tanks are not left out.
void tanks_near(const World& world, const Bounds& box, std::vector<std::uint32_t>& slots);

}  // namespace kr::game
