// Reading an instrument file into the engine.

#include "engine/EmbeddedSampleRecord.h"
#include "engine/InstrumentFileFields.h"
#include "engine/MGroup.h"
#include "engine/MInstrument.h"
#include "engine/MSoundFile.h"
#include "engine/MZone.h"
#include "engine/NonFiniteFields.h"
#include "engine/RelaxedAccess.h"
#include "engine/SamplePath.h"
#include "engine/SoundFileConversionBuffer.h"
#include "engine/RecordFloatRanges.h"
#include "platform/EngineClock.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace
{
// Upper bound in bytes passed to readString for names, info text and extra strings.
constexpr std::size_t nameFieldBytes = 1024;
// Upper bound for the layout XML string: 50 × 1024 × 1024 bytes.
constexpr std::size_t layoutFieldBytes = 52428800;
// run rejects files below this version; readInstrumentHeader does not check it.
constexpr std::int32_t minimumVersion = 200;
// Once this many relocations have failed, relocate skips missing samples without asking the
// delegate again.
constexpr int maxFailedRelocations = 3;
constexpr std::int32_t maxVoiceCount = 256;
constexpr std::int32_t minStreamBufferLength = 1024;
constexpr std::int32_t maxStreamBufferLength = 1920000;
constexpr std::int32_t idleFileLimit = 1000;
constexpr double idleMs = 1000.0;

// Compares the first four bytes read against the fixed signature; both run and
// readInstrumentHeader reject a file on a mismatch.
bool hasMagic(const char (&magic)[4])
{
    return std::memcmp(magic, "ZRK ", 4) == 0;
}
} // namespace

// One load: the stream, the shared record positions and the count of failed relocations live here.
// Runs on the job thread with processing suspended and the engine's service lock held.
class InstrumentLoader
{
public:
    // Holds references only, so the engine, the input and the path must outlive the loader, as
    // they do inside loadInstrument.
    InstrumentLoader(MInstrument& target, InstrumentFileInput& source, const std::string& path)
        : engine(target), in(source), instrumentPath(path)
    {
    }

    // Steps from the magic on; false when the file is rejected or the load cancelled.
    bool run();
    // Stays true until run reads the file's embedded-samples flag.
    bool isEmbedded() const { return embedded; }
    bool wasCancelled() const { return cancelled; }

private:
    enum class ZoneOutcome
    {
        next,
        cancelled
    };

    void readGroups();
    ZoneOutcome readZone(MGroup& group, int groupIndex, int groupCount, int zoneIndex, int zoneCount);
    std::unique_ptr<MZone> openEmbeddedZone(const std::string& sampleName);
    bool readZoneRecord(MZone& zone);
    void addLoadedZone(MGroup& group, std::unique_ptr<MZone> zone);
    void relocate(MGroup& group, std::string resolved);
    void skipZoneRecord();

    MInstrument& engine;
    InstrumentFileInput& in;
    const std::string& instrumentPath;
    bool embedded = true;
    bool cancelled = false;
    // Maps a sample name to the stream position of its embedded record, so later zones that name
    // the same sample reuse that record instead of reading a new one.
    std::map<std::string, std::int64_t> samplePositions;
    int failedRelocations = 0;
};

bool InstrumentLoader::run()
{
    char magic[4]{};
    in.readBytes(magic, sizeof magic);
    if (!hasMagic(magic))
        return false;
    std::int32_t version = 0;
    in.read(version);
    if (version < minimumVersion)
        return false;
    std::uint8_t embeddedSamples = 1;
    in.read(embeddedSamples);
    embedded = embeddedSamples != 0;

    engine.instrumentName = in.readString(nameFieldBytes);
    engine.instrumentVendor = in.readString(nameFieldBytes);
    // Host parameters may write single fields of the block meanwhile.
    MInstrumentParams block = relaxedLoadRecord(engine.params);
    in.read(block);
    replaceNonFiniteFields(block);
    limitToSettingsRanges(block);
    relaxedStoreRecord(engine.params, block);
    engine.infoText = in.readString(nameFieldBytes);

    std::int32_t imageLength = 0;
    in.read(imageLength);
    // Swapping with an empty vector also frees the previous image's memory, not only its contents.
    std::vector<std::uint8_t>().swap(engine.backgroundImage);
    if (imageLength > 0)
    {
        // A length beyond the file's end takes only the bytes that are there.
        engine.backgroundImage.assign(
            static_cast<std::size_t>(std::min<std::int64_t>(imageLength, in.bytesLeft())), 0);
        in.readBytes(engine.backgroundImage.data(), engine.backgroundImage.size());
    }

    engine.layoutXml = in.readString(layoutFieldBytes);
    std::int32_t extraStringCount = 0;
    in.read(extraStringCount);
    engine.extraStrings.clear();
    // Reading stops early at the end of the stream even if the count promises more strings.
    for (std::int32_t i = 0, n = in.boundedCount(extraStringCount); i < n && !in.atEnd(); ++i)
        engine.extraStrings.push_back(in.readString(nameFieldBytes));
    engine.extraStrings.shrinkToFit();

    // The settings are applied before the voice pool is built, so the pool uses the clamped
    // requested voice count and streaming values.
    engine.applyRequestedSettings();
    engine.buildVoicesHeld();

    readGroups();
    if (cancelled)
        return false;

    // When no group was saved as active, the first group is activated so that notes have somewhere
    // to go.
    if (engine.getActiveGroups().empty())
        engine.activateGroup(engine.getGroup(0));
    engine.setCurrentGroupIndex(0);
    engine.updateParams();
    return true;
}

void InstrumentLoader::readGroups()
{
    // Per-load state is reset here, so shared sample positions and the relocation count never
    // carry over from an earlier load.
    samplePositions.clear();
    failedRelocations = 0;
    std::int32_t declaredGroups = 0;
    in.read(declaredGroups);
    const std::int32_t groupCount = in.boundedCount(declaredGroups);

    for (std::int32_t i = 0; i < groupCount && !in.atEnd(); ++i)
    {
        MGroup* group = engine.createGroup(in.readString(nameFieldBytes));
        // The record starts from the new group's current values before the file's bytes are read
        // over it.
        MGroupParams record = group->params;
        in.read(record);
        replaceNonFiniteFields(record);
        group->params = record;

        std::int32_t declaredZones = 0;
        in.read(declaredZones);
        const std::int32_t zoneCount = in.boundedCount(declaredZones);
        for (std::int32_t j = 0; j < zoneCount && !in.atEnd(); ++j)
            if (readZone(*group, i, groupCount, j, zoneCount) == ZoneOutcome::cancelled)
            {
                // A cancel stops the whole load at once; loadInstrument then clears whatever
                // groups were already created.
                cancelled = true;
                return;
            }

        group->updateZones();
        // Only an `active` of exactly 1 activates; any other value is stored as 0, so a state saved
        // later does not bring such a group back as active.
        if (relaxedLoad(group->params.active) == 1)
            engine.activateGroup(group);
        else
            relaxedStore(group->params.active, 0);
    }
}

InstrumentLoader::ZoneOutcome InstrumentLoader::readZone(MGroup& group, int groupIndex, int groupCount,
                                                         int zoneIndex, int zoneCount)
{
    const std::string sampleName = in.readString(nameFieldBytes);
    // Resolved against the instrument's path, and used both for external files and for asking the
    // delegate about a missing sample.
    const std::string resolved = resolveSamplePath(sampleName, instrumentPath);

    std::unique_ptr<MZone> zone;
    if (embedded)
    {
        zone = openEmbeddedZone(sampleName);
    }
    else
    {
        // Closing idle files before each external open keeps the number of open sound files near
        // the limit.
        engine.closeIdleSoundFiles();
        zone = std::make_unique<MZone>(engine);
        zone->openSample(resolved, nullptr, 0);
    }

    if (engine.delegate != nullptr)
    {
        const float groups = static_cast<float>(groupCount);
        // Progress runs from 0 to 1 across all groups. For example, zone 2 of 8 in group 1 of 4
        // gives (2/8)/4 + 1/4 = 0.3125.
        const float progress = (static_cast<float>(zoneIndex) / static_cast<float>(zoneCount)) / groups +
                               static_cast<float>(groupIndex) / groups;
        if (!engine.delegate->loadProgress(progress, group.name, sampleName))
            return ZoneOutcome::cancelled; // the zone just opened goes with `zone`
    }

    if (zone->isLoaded())
    {
        readZoneRecord(*zone);
        // The zone record ends here. Preparing an embedded zone reads its sample through the same
        // stream, so the stream is sent back to this point afterwards.
        const std::int64_t next = in.position();
        const bool prepared = zone->prepareAfterLoad();
        if (embedded)
            in.seek(next); // embedded zones read through the same stream
        if (prepared)
            addLoadedZone(group, std::move(zone));
        return ZoneOutcome::next;
    }

    zone.reset(); // stops the engine's voices
    relocate(group, resolved);
    return ZoneOutcome::next;
}

// The first zone that names a sample records where its record starts and skips the stream past it.
// Later zones with that name open the stored position and leave the stream where it is, since that
// record appears only once. Empty names are never shared. When the end cannot be computed or lies
// past the file, the stream jumps to the file's end and the loops stop.
std::unique_ptr<MZone> InstrumentLoader::openEmbeddedZone(const std::string& sampleName)
{
    const std::int64_t here = in.position();
    std::int64_t recordStart = here;
    std::int64_t nextField = here;
    const auto shared = sampleName.empty() ? samplePositions.end() : samplePositions.find(sampleName);
    if (shared != samplePositions.end())
    {
        recordStart = shared->second;
    }
    else
    {
        samplePositions[sampleName] = here;
        EmbeddedSampleHeader header{};
        in.read(header);
        // Records are stored in the width the instrument asks for, whatever their own format says.
        const std::int64_t width = relaxedLoad(engine.params.stream16Bit) != 0 ? 2 : 4;
        const auto end = embedded_sample::recordEnd(here, header.numChannels, header.numFrames, width);
        nextField = end.has_value() && *end <= in.size() ? *end : in.size();
    }

    auto zone = std::make_unique<MZone>(engine);
    zone->openSample(std::string(), in.stream(), recordStart);
    in.seek(nextField);
    return zone;
}

bool InstrumentLoader::readZoneRecord(MZone& zone)
{
    MZoneParams record = zone.params;
    const bool complete = in.read(record);
    replaceNonFiniteFields(record);
    zone.params = record;
    return complete;
}

void InstrumentLoader::addLoadedZone(MGroup& group, std::unique_ptr<MZone> zone)
{
    group.addZone(std::move(zone));
}

// Reads the record of a zone that will not be added, so the stream lands on the next zone's name.
void InstrumentLoader::skipZoneRecord()
{
    MZoneParams scratch{};
    in.read(scratch);
}

// Without a delegate, or after three failures, the record is skipped without asking. An empty
// answer or a replacement that does not load counts as one failure; a success does not reset the
// count.
void InstrumentLoader::relocate(MGroup& group, std::string resolved)
{
    if (engine.delegate == nullptr || failedRelocations >= maxFailedRelocations)
    {
        skipZoneRecord();
        return;
    }

    char answer[missingSampleAnswerSize] = {};
    engine.delegate->locateMissingSample(resolved, answer);
    // strnlen stops at the buffer's size when the delegate fills the answer without a terminator.
    const std::string replacement(answer, strnlen(answer, sizeof answer));
    if (replacement.empty())
    {
        skipZoneRecord();
        ++failedRelocations;
        return;
    }

    resolved = replacement;
    auto zone = std::make_unique<MZone>(engine, resolved, nullptr, 0);
    if (!zone->isLoaded())
    {
        skipZoneRecord();
        zone.reset();
        ++failedRelocations;
        return;
    }
    readZoneRecord(*zone);
    if (zone->prepareAfterLoad())
        addLoadedZone(group, std::move(zone));
}

// The file is opened before the service lock is taken, and the lock is then held for the whole
// load. Held state and controllers are reset first. resetControllers only queues events, so they
// take effect on a later processEvents.
bool MInstrument::loadInstrument(const std::string& path)
{
    platform::FileHandle file = openFileUtf8(path);
    if (!file)
        return false;

    std::lock_guard<std::mutex> service(serviceMutex);
    clearHeld();
    resetControllers();

    // The load's own conversion area for the samples it reads.
    sound_file::ConversionBuffer conversion;
    // Lends the conversion area to the sound-file code for as long as this scope lasts.
    const sound_file::LentConversionBuffer lent(conversion);
    InstrumentFileInput input(file.get());
    InstrumentLoader loader(*this, input, path);
    bool loaded = false;
    try
    {
        loaded = loader.run();
    }
    catch (const std::bad_alloc&)
    {
        // Counts and lengths are bounded by the file's size, yet a large damaged file may still ask
        // for more memory than there is: it fails like any damaged file.
        clearHeld();
        return false;
    }
    // A cancelled load leaves nothing half-read to play, as a rejected file does (the zones of an
    // embedded instrument would also outlive the file they read).
    if (loader.wasCancelled())
        clearHeld();
    else if (loaded && loader.isEmbedded())
        instrumentFile = std::move(file); // the zones read their records through it
    return loaded;
}

// Copies the requested settings into the live ones, clamping them. For example, a voice count of 0
// becomes 1, 500 becomes 256, and a buffer length of 100 becomes 1024.
void MInstrument::applyRequestedSettings()
{
    relaxedStore(params.stream16Bit, relaxedLoad(params.requestedStream16Bit));
    relaxedStore(params.streamingEnabled, relaxedLoad(params.requestedStreamingEnabled));
    relaxedStore(params.streamBufferLength, std::clamp(relaxedLoad(params.requestedStreamBufferLength),
                                                       minStreamBufferLength, maxStreamBufferLength));
    relaxedStore(params.voiceCount, std::clamp(relaxedLoad(params.requestedVoiceCount), 1, maxVoiceCount));
}

// Runs only while streaming. The budget is the number of open files above 1000, so with 1003 open
// files at most 3 are closed. A zone counts as idle when its last use lies more than 1000 ms from
// now in either direction.
void MInstrument::closeIdleSoundFiles()
{
    if (relaxedLoad(params.streamingEnabled) == 0)
        return;
    std::int32_t budget = openSoundFileCount.load(std::memory_order_relaxed) - idleFileLimit;
    if (budget <= 0)
        return;
    const double now = platform::engineTimeMs();
    for (const auto& group : groups)
        for (int i = 0; i < group->getNumZones(); ++i)
        {
            MZone* zone = group->getZone(i);
            MSoundFile* sound = zone->getSoundFile();
            if (sound == nullptr || std::fabs(zone->getLastUsedTime() - now) <= idleMs || !sound->isOpen())
                continue;
            sound->close();
            if (--budget == 0)
                return;
        }
}

// Reads only as far as the name, vendor and parameter block, and returns the block's theme colour.
// It returns 0 when the file cannot be opened or its signature differs. The text takes the vendor
// when wantVendor is set, otherwise the name.
std::uint32_t MInstrument::readInstrumentHeader(const std::string& path, std::string& text, bool wantVendor)
{
    platform::FileHandle file = openFileUtf8(path);
    if (!file)
        return 0;
    InstrumentFileInput in(file.get());
    char magic[4]{};
    in.readBytes(magic, sizeof magic);
    if (!hasMagic(magic))
        return 0;
    std::int32_t version = 0;
    in.read(version);
    std::uint8_t embeddedSamples = 1;
    in.read(embeddedSamples);
    const std::string name = in.readString(nameFieldBytes);
    const std::string vendor = in.readString(nameFieldBytes);
    text = wantVendor ? vendor : name;
    MInstrumentParams block{};
    in.read(block);
    return block.themeColour;
}
