#include "plugin/ProcessorStateRestore.h"

#include "engine/MGroup.h"
#include "engine/MInstrument.h"
#include "engine/RelaxedAccess.h"
#include "plugin/ProcessorState.h"
#include "plugin/ProcessorStateFields.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace processor_state
{
namespace
{
std::uint32_t readWord(const unsigned char* bytes)
{
    std::uint32_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The range of the float at `offset` of `record`; null when it has none.
template <typename Record, std::size_t N>
const FloatFieldRange<Record>* findRange(const Record& record, const std::array<FloatFieldRange<Record>, N>& floats,
                                         std::size_t offset)
{
    const auto* word = reinterpret_cast<const unsigned char*>(&record) + offset;
    const auto it = std::find_if(floats.begin(), floats.end(), [&](const FloatFieldRange<Record>& f)
                                 { return reinterpret_cast<const unsigned char*>(&(record.*f.field)) == word; });
    return it == floats.end() ? nullptr : &*it;
}

std::uint32_t& wordAt(void* record, std::size_t offset)
{
    return *reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(record) + offset);
}

// Replaces the word at `offset` of `record` with the saved one. A float the table lists is clamped to
// its range, or, when it is not a finite number, leaves the held value in place.
template <typename Record, std::size_t N>
void restoreWord(Record& record, const unsigned char* saved, std::size_t offset,
                 const std::array<FloatFieldRange<Record>, N>& floats)
{
    std::uint32_t word = readWord(saved + offset);
    if (const auto* range = findRange(record, floats, offset))
    {
        float value = 0.0f;
        std::memcpy(&value, &word, sizeof value);
        if (!std::isfinite(value))
            return;
        value = std::clamp(value, range->minimum, range->maximum);
        std::memcpy(&word, &value, sizeof word);
    }
    relaxedStore(wordAt(&record, offset), word);
}

void restoreGroupRecord(MGroup& group, const unsigned char* saved)
{
    for (std::size_t offset = 0; offset < groupRecordBytes; offset += 4)
        if (offset != groupActiveOffset)
            restoreWord(group.params, saved, offset, groupRecordFloats);
    group.updateZones();
}

// The active list becomes the groups whose saved flag is nonzero, in list order, each with its flag
// set to 1; the others get 0. The list's lock keeps the audio thread's group switching out meanwhile.
int rebuildActiveGroups(MInstrument& engine, const unsigned char* records, int groupCount)
{
    int activated = 0;
    const std::lock_guard<ActiveGroupList> lock(engine.activeGroups);
    for (MGroup* group : engine.activeGroups)
        relaxedStore(group->params.active, 0);
    engine.activeGroups.clear();
    for (int j = 0; j < groupCount; ++j)
    {
        MGroup* group = engine.getGroup(j);
        const bool active =
            readWord(records + static_cast<std::size_t>(j) * groupRecordBytes + groupActiveOffset) != 0;
        if (active && engine.activeGroups.append(group))
        {
            relaxedStore(group->params.active, 1);
            ++activated;
        }
        else
        {
            relaxedStore(group->params.active, 0);
        }
    }
    return activated;
}
} // namespace

RestoredParts applyBinaryPart(MInstrument& engine, const void* data, std::size_t size)
{
    if (data == nullptr || size < groupRecordsOffset)
        return RestoredParts::nothing;
    const auto* saved = static_cast<const unsigned char*>(data);

    for (const std::size_t offset : restoredBlockWords)
        restoreWord(engine.params, saved, offset, restoredBlockFloats);
    engine.updateParams();

    std::int32_t groupCount = 0;
    std::int32_t currentIndex = 0;
    std::memcpy(&groupCount, saved + groupCountOffset, sizeof groupCount);
    std::memcpy(&currentIndex, saved + currentGroupOffset, sizeof currentIndex);
    if (groupCount != engine.getNumGroups() ||
        (size - groupRecordsOffset) / groupRecordBytes < static_cast<std::size_t>(groupCount))
        return RestoredParts::blockOnly;

    const unsigned char* records = saved + groupRecordsOffset;
    for (int j = 0; j < groupCount; ++j)
        restoreGroupRecord(*engine.getGroup(j), records + static_cast<std::size_t>(j) * groupRecordBytes);

    const int activated = rebuildActiveGroups(engine, records, groupCount);
    for (int i = 0; i < activated; ++i)
        engine.notifyActiveGroupsChanged();

    engine.setCurrentGroupIndex(currentIndex >= 0 && currentIndex < groupCount ? currentIndex : -1);
    return RestoredParts::blockAndGroups;
}
} // namespace processor_state
