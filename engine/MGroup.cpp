/*
 * Owns a group's zones and keeps a 128 x 128 note-by-velocity map of the zones covering each cell.
 * addZone appends each zone to its cells in list order, and rebuildZoneMap refills every cell
 * after ranges change. pickZone and nextStackZone read one cell on the audio thread and carry
 * lastPick and stackIndex between calls. deleteZones stops the engine's voices before freeing each
 * zone.
 */
#include "engine/MGroup.h"

#include "engine/MInstrument.h"
#include "engine/MZone.h"
#include "engine/RelaxedAccess.h"
#include "platform/RandomGenerator.h"

#include <algorithm>

namespace
{
// Out-of-range lookups return this by reference, so callers always receive a valid vector to walk.
const std::vector<MZone*> emptyCell;

// Cells are laid out row-major by note, e.g. note 60 and velocity 100 give 60 x 128 + 100 = 7780.
int cellIndex(int note, int velocity)
{
    return note * MGroup::mapSize + velocity;
}
} // namespace

// Fields not set here keep the zero from params{}, so lowKey, lowVelocity and zonePickMode all
// start at 0.
MGroup::MGroup()
{
    params.switchController = 1;
    params.highKey = 127;
    params.highVelocity = 127;
    params.attackScale = 1.0f;
    params.decayScale = 1.0f;
    params.sustainScale = 1.0f;
    params.releaseScale = 1.0f;
}

MGroup::~MGroup()
{
    deleteZones();
}

bool MGroup::addZone(std::unique_ptr<MZone> zone)
{
    if (zone == nullptr)
        return false;
    MZone* added = zone.get();
    zones.push_back(std::move(zone));
    added->setGroup(this);
    added->updateDerived();
    // The new zone is last in the list, so appending it to its cells keeps every cell in list order.
    insertIntoMap(added);
    return true;
}

MZone* MGroup::getZone(int index) const
{
    if (index < 0 || index >= getNumZones())
        return nullptr;
    return zones[static_cast<std::size_t>(index)].get();
}

void MGroup::insertIntoMap(MZone* zone)
{
    // Ranges are clamped to 0..127, and a range still inverted after clamping (for example lowKey
    // 130) keeps the zone out of the map.
    const int lowKey = std::max(0, zone->params.lowKey);
    const int highKey = std::min(mapSize - 1, zone->params.highKey);
    const int lowVelocity = std::max(0, zone->params.lowVelocity);
    const int highVelocity = std::min(mapSize - 1, zone->params.highVelocity);
    if (lowKey > highKey || lowVelocity > highVelocity)
        return;
    if (zoneMap == nullptr)
        zoneMap = std::make_unique<ZoneMap>();
    for (int note = lowKey; note <= highKey; ++note)
        for (int velocity = lowVelocity; velocity <= highVelocity; ++velocity)
            (*zoneMap)[static_cast<std::size_t>(cellIndex(note, velocity))].push_back(zone);
}

void MGroup::rebuildZoneMap()
{
    // Cells are emptied rather than freed, so the vectors keep their capacity for the refill.
    if (zoneMap != nullptr)
        for (auto& cell : *zoneMap)
            cell.clear();
    for (const auto& zone : zones)
        insertIntoMap(zone.get());
}

const std::vector<MZone*>& MGroup::getZonesAt(int note, int velocity) const
{
    if (zoneMap == nullptr || note < 0 || note >= mapSize || velocity < 0 || velocity >= mapSize)
        return emptyCell;
    return (*zoneMap)[static_cast<std::size_t>(cellIndex(note, velocity))];
}

bool MGroup::coversGroupRange(int note, int velocity) const
{
    return note >= relaxedLoad(params.lowKey) && note <= relaxedLoad(params.highKey) &&
           velocity >= relaxedLoad(params.lowVelocity) && velocity <= relaxedLoad(params.highVelocity);
}

MZone* MGroup::pickZone(std::uint8_t note, std::uint8_t velocity)
{
    if (!coversGroupRange(note, velocity))
        return nullptr;
    const auto& cell = getZonesAt(note, velocity);
    const int n = static_cast<int>(cell.size());
    if (n == 0)
        return nullptr;

    constexpr int roundRobin = 1;
    constexpr int randomRobin = 2;
    const int mode = relaxedLoad(params.zonePickMode);

    int first = 0;
    // Round robin moves one past the last pick, e.g. n 3 and lastPick 2 give 0, while the other
    // modes start at a random index.
    if (mode == roundRobin)
        first = (lastPick + 1) % n;
    else
        first = platform::nextRandom() % n;

    // A random-robin cell of one zone has no other position to move to: it plays its only zone.
    if (mode == randomRobin && n > 1)
    {
        // If random robin starts on the last pick, it moves on by one (n 3, lastPick 1 and a start
        // of 1 give 2), and the step bound returns null instead of looping.
        for (int steps = 0; first == lastPick;)
        {
            if (++steps >= 2 * n)
                return nullptr;
            first = (first + 1) % n;
        }
    }

    // lastPick is shared by every cell of the group, so the rotation carries over when the note
    // changes.
    lastPick = first;
    return cell[static_cast<std::size_t>(first)];
}

MZone* MGroup::nextStackZone(std::uint8_t note, std::uint8_t velocity)
{
    if (coversGroupRange(note, velocity))
    {
        const auto& cell = getZonesAt(note, velocity);
        // Returns the cell's zones in order, e.g. zone 0, then zone 1, then null for a cell of
        // two; the null also resets the walk.
        if (stackIndex >= 0 && stackIndex < static_cast<int>(cell.size()))
            return cell[static_cast<std::size_t>(stackIndex++)];
    }
    stackIndex = 0;
    return nullptr;
}

void MGroup::updateZones()
{
    for (const auto& zone : zones)
        zone->updateDerived();
}

void MGroup::deleteZones()
{
    for (auto& zone : zones)
    {
        // Voices are stopped before the zone is freed, so no playing voice is left on it.
        zone->getInstrument().stopAllVoices();
        zone.reset();
    }
    zones.clear();
    // The map goes too, and the next addZone allocates a new one.
    zoneMap.reset();
}
