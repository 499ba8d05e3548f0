/*
 * Turns a snapshot datagram into a stored baseline, track records and timing.
 * client_receive_snapshot first settles whether the datagram can be used, touching only the
 * rejection counter until decoding succeeds. Newer snapshots then feed take_timing, which sets the
 * display delay and hands the prediction its acknowledged state, while extend_tracks appends tank
 * and flag entries. The decoded snapshot is stored last, since that moves it away.
 */
#include "engine/client/client_snapshots.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/world.h"

namespace kr::engine {

namespace {

// At the limit the oldest half goes in one erase, so the cost of shifting the vector is paid once
// per 50,000 samples.
inline constexpr std::size_t kQueueHistoryLimit = 100'000;
inline constexpr std::size_t kQueueHistoryDrop = 50'000;

// The delay the display trails the newest snapshot by: the 95th percentile
// of the arrival spread, with a margin.
double interpolation_delay(const std::deque<double>& offsets) {
    std::vector<double> samples;
    samples.reserve(offsets.size());
    for (const double sample : offsets) {
        // A NaN has no place in an ordering and would break the minimum and the sort below.
        if (!std::isnan(sample)) {
            samples.push_back(sample);
        }
    }
    if (samples.empty()) {
        return 2.0;
    }
    // Subtracting the smallest offset removes the constant gap between the two tick counts and
    // leaves how late each snapshot came against the quickest.
    const double smallest = *std::min_element(samples.begin(), samples.end());
    for (double& sample : samples) {
        sample -= smallest;
    }
    std::sort(samples.begin(), samples.end());
    const std::size_t count = samples.size();
    const std::size_t index = std::min(count - 1, count * 95 / 100);
    // With 64 samples the index is 60, so the three latest arrivals have no say. A spread of 2
    // ticks gives a delay of 5; from 4 ticks on it stays at 8.
    return std::clamp(samples[index] * 1.5 + 2.0, 2.0, 8.0);
}

void take_timing(ClientReplication& replication, const game::SnapshotHeader& header,
                 const game::Snapshot& snapshot) {
    replication.arrival_offsets.push_back(static_cast<double>(replication.local_ticks) -
                                          static_cast<double>(header.tick));
    while (replication.arrival_offsets.size() > kArrivalSamples) {
        replication.arrival_offsets.pop_front();
    }
    replication.interp_delay = interpolation_delay(replication.arrival_offsets);
    replication.newest_tick = header.tick;
    replication.controlled_id = header.controlled_id;
    replication.controlled_rounds = header.controlled_rounds;
    PredictionState& prediction = replication.prediction;
    // A step's header tells what the server ran for this client in it: a
    // queue counted below zero is the steps it had no new command for.
    auto& steps = prediction.server_steps;
    // A tick that does not follow the last one starts the list again, which keeps its ticks
    // strictly rising.
    if (!steps.empty() && steps.back().tick >= header.tick) {
        steps.clear();
    }
    ServerStep step{header.tick, header.input_ack, header.input_queue < 0, std::nullopt};
    // The words count as a verdict only when they belong to the controlled tank and form a full
    // state, as they are read by fixed index.
    if (snapshot.values && snapshot.value_key == header.controlled_id &&
        snapshot.values->size() == game::kTankStateWords) {
        const std::vector<std::uint32_t>& words = *snapshot.values;
        step.verdict = ServerVerdict{words[game::kStateDamage], words[game::kStateTimeDead],
                                     (words[game::kStateStatus] & game::kStateDestroyedBit) != 0};
    }
    steps.push_back(step);
    while (steps.size() > kServerSteps) {
        steps.pop_front();
    }
    // Without state words the step above is still recorded, but the earlier acknowledged state and
    // queue average stand.
    if (!snapshot.values) {
        return;
    }
    // Tick 1 maps to 0 ms and tick 10 to 288 ms. Tick 0 is handled apart because the unsigned
    // subtraction would wrap.
    const std::uint64_t time_ms =
        header.tick == 0 ? 0 : static_cast<std::uint64_t>(header.tick) * 32 - 32;
    prediction.acked_state = AckedTankState{*snapshot.values, header.input_ack, snapshot.value_key,
                                            time_ms, header.tick};
    prediction.queue_average =
        prediction.queue_average * 0.9 + static_cast<double>(header.input_queue) * 0.1;
    auto& history = prediction.statistics.queue_history;
    if (history.size() >= kQueueHistoryLimit) {
        history.erase(history.begin(), history.begin() + kQueueHistoryDrop);
    }
    history.push_back(header.input_queue);
}

// Indexing creates the track of an id not seen before. A track ending at tick 10 ignores entries
// for ticks 9 and 10, so its records stay in rising order.
template <typename Track, typename Entries>
void extend_tracks(Track& tracks, const Entries& entries, std::uint32_t tick) {
    for (const auto& [id, entry] : entries) {
        auto& track = tracks[id];
        if (track.empty() || track.back().tick < tick) {
            track.push_back({tick, entry});
        }
    }
}

}  // namespace

void client_receive_snapshot(ClientReplication& replication, std::span<const std::uint8_t> bytes) {
    const auto header = game::decode_snapshot_header(bytes);
    if (!header.ok()) {
        ++replication.snapshots_rejected;
        return;
    }
    const std::uint32_t sequence = header->sequence;
    // The header alone settles this, so a repeat is dropped before decoding and counts as neither
    // received nor rejected.
    if (sequence <= replication.newest_sequence && replication.snapshots.contains(sequence)) {
        return;
    }
    const game::Snapshot empty;
    const game::Snapshot* base = &empty;
    // Baseline 0 means the snapshot is decoded against an empty one. Otherwise `base` points into
    // the stored map, which must not change until decoding is done.
    if (header->baseline != 0) {
        const auto found = replication.snapshots.find(header->baseline);
        if (found == replication.snapshots.end()) {
            ++replication.snapshots_rejected;
            return;
        }
        base = &found->second;
    }
    auto decoded = game::decode_snapshot(bytes, *base);
    if (!decoded.ok()) {
        ++replication.snapshots_rejected;
        return;
    }
    ++replication.snapshots_received;

    InputCommandState& inputs = replication.inputs;
    // The acknowledgement is capped at the last command made: with `next_sequence` 8, an
    // acknowledgement of 12 counts as 7. The maximum keeps a late snapshot from lowering it.
    const std::uint32_t last_made = inputs.next_sequence == 0 ? 0 : inputs.next_sequence - 1;
    inputs.acknowledged =
        std::max(inputs.acknowledged, std::min(decoded->header.input_ack, last_made));

    const std::uint32_t tick = decoded->header.tick;
    // Ticks 10, 13, 12, 14 add three steps, none, then one; the first tick only sets the
    // reference.
    if (replication.server_steps_tick && tick > *replication.server_steps_tick) {
        replication.server_steps_ms += std::uint64_t{tick - *replication.server_steps_tick} *
                                       static_cast<std::uint64_t>(game::kStepMs);
    }
    if (!replication.server_steps_tick || tick > *replication.server_steps_tick) {
        replication.server_steps_tick = tick;
    }
    if (tick > replication.newest_tick || !replication.clock_started) {
        take_timing(replication, decoded->header, decoded->snapshot);
    }
    extend_tracks(replication.tank_tracks, decoded->snapshot.tanks, tick);
    extend_tracks(replication.flag_tracks, decoded->snapshot.flags, tick);

    replication.newest_sequence = std::max(replication.newest_sequence, sequence);
    // Read before the indexing below inserts the sequence; afterwards it would look held and never
    // join the order queue.
    const bool held = replication.snapshots.contains(sequence);
    replication.snapshots[sequence] = std::move(decoded->snapshot);
    if (!held) {
        replication.snapshot_order.push_back(sequence);
    }
    // Queue and map shrink together, so both keep naming the same snapshots.
    while (replication.snapshot_order.size() > kStoredSnapshots) {
        replication.snapshots.erase(replication.snapshot_order.front());
        replication.snapshot_order.pop_front();
    }
}

}  // namespace kr::engine
