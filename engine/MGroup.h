#pragma once

#include "engine/MGroupParams.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MZone;

// A group of zones sharing a switching rule, a zone-pick mode, envelope scales, key and velocity
// ranges, gain, pan, tune and output bus. It owns its zones and maps every note and velocity to
// the zones whose ranges cover them.
//
// Threads: zones are added and deleted on the job thread while processing is suspended, and at
// engine destruction. The record is written without a lock by the editor, host parameters, state
// restore and the audio thread (each field one aligned 32-bit value). Picking is audio-thread only.
class MGroup
{
public:
    static constexpr int mapSize = 128;

    MGroupParams params{};
    std::string name;

    // Any non-audio thread (engine construction or load): record zeroed, then the default switch
    // controller, key and velocity ceilings and envelope scales.
    MGroup();
    // Job thread, processing suspended (or engine destruction): deletes the zones.
    ~MGroup();

    MGroup(const MGroup&) = delete;
    MGroup& operator=(const MGroup&) = delete;

    // Job thread, processing suspended. Takes the zone over, sets its group, computes its derived
    // values and enters it into the zone map behind the zones already there. False for no zone.
    bool addZone(std::unique_ptr<MZone> zone);

    // Any thread.
    int getNumZones() const { return static_cast<int>(zones.size()); }
    MZone* getZone(int index) const;

    // Job thread, processing suspended: rebuilds the whole map from the zones' current ranges.
    void rebuildZoneMap();

    // Audio thread: the zones covering a note and velocity, in zone-list order. Empty for values
    // outside 0..127.
    const std::vector<MZone*>& getZonesAt(int note, int velocity) const;

    // Audio thread: one zone of the cell by zonePickMode (round robin, random robin or total random);
    // null outside the group's ranges or for an empty cell.
    MZone* pickZone(std::uint8_t note, std::uint8_t velocity);

    // Audio thread: the next zone of the cell for a stack group, or null (which restarts the walk).
    MZone* nextStackZone(std::uint8_t note, std::uint8_t velocity);

    // Any thread that changed the group record or the engine's sample rate: recomputes every zone's
    // derived values.
    void updateZones();

    // Job thread, processing suspended (or engine destruction): stops every active voice of the
    // engine before each zone goes, deletes the zones and empties the map.
    void deleteZones();

    // Audio thread.
    std::int32_t lastPick = 0;
    std::int32_t stackIndex = 0;

private:
    using ZoneMap = std::array<std::vector<MZone*>, static_cast<std::size_t>(mapSize) * mapSize>;

    bool coversGroupRange(int note, int velocity) const;
    void insertIntoMap(MZone* zone);

    std::vector<std::unique_ptr<MZone>> zones;
    // Allocated with the first zone, so empty groups cost nothing.
    std::unique_ptr<ZoneMap> zoneMap;
};
