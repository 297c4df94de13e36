// The processor's answer to a sample that a loading instrument names but that cannot be opened.
#include "plugin/CTQR.h"

#include "plugin/MessageThreadRequest.h"
#include "plugin/MissingSampleSearch.h"

#include <cstring>

namespace
{
constexpr const char* missingFolderKey = "missing folder";
}

// Runs on the loading thread: it hands the search to the message thread and waits there until it
// is answered or until shutdown or a newer load makes the wait pointless. It writes into `answer`
// only on success, so a caller's buffer is left unchanged otherwise.
void CTQR::locateMissingSample(const std::string& recordedPath, char* answer)
{
    const auto path = juce::String::fromUTF8(recordedPath.data(), static_cast<int>(recordedPath.size()));
    juce::String found;
    const bool answered = MessageThreadRequest::askAndWait(
        [token = aliveToken, path](const std::shared_ptr<MessageThreadRequest>& request)
        {
            // When withOwner reports false, the request is finished empty so the waiting load does
            // not wait on it.
            if (!token->withOwner([&](CTQR& processor) { processor.handleSampleRequest(request, path); }))
                request->finish();
        },
        [this] { return isShuttingDown() || isRunningLoadSuperseded(); }, &found,
        afterMissingSampleAskedForTesting);
    if (!answered || found.isEmpty())
        return;

    // A path too long for the engine's buffer counts as not found.
    const auto bytes = found.getNumBytesAsUTF8();
    // The terminator needs room too: with a 1024-byte buffer, a 1023-byte path fits and a
    // 1024-byte one is dropped.
    if (bytes + 1 > static_cast<std::size_t>(missingSampleAnswerSize))
        return;
    std::memcpy(answer, found.toRawUTF8(), bytes + 1);
}

void CTQR::handleSampleRequest(const std::shared_ptr<MessageThreadRequest>& request,
                               const juce::String& recordedPath)
{
    // The load that asked no longer waits for the answer.
    if (request->isFinished())
        return;
    // The folder kept from the last pick takes part in the search before anyone is asked.
    const auto remembered = settings->getValue(missingFolderKey, {});
    const auto found = searchForMissingSample(recordedPath, remembered);
    const auto name = missingSampleFileName(recordedPath);
    // The request is answered at once when the search found the sample, when there is no file name
    // to ask about, or when there are no dialogs; an empty answer means not found.
    if (found.isNotEmpty() || name.isEmpty() || dialogs == nullptr)
    {
        request->finish(found);
        return;
    }

    // The callback keeps the request alive until the pick arrives.
    dialogs->chooseSampleFolder("Locate Sample Folder for " + name, sampleFolderChooserStart(remembered),
                                [token = aliveToken, request, name](const juce::File& picked)
                                {
                                    juce::String answer;
                                    token->withOwner(
                                        [&](CTQR& processor)
                                        { answer = processor.takePickedSampleFolder(picked, name); });
                                    // Finished even when the processor is gone, then with an empty
                                    // answer.
                                    request->finish(answer);
                                });
}

juce::String CTQR::takePickedSampleFolder(const juce::File& picked, const juce::String& fileName)
{
    // An empty file answers not found and leaves the stored folder as it was.
    if (picked == juce::File())
        return {};
    // Stored before searching, so later missing samples are looked for there even when this one is
    // not in it.
    const auto remembered = rememberedFolderValue(picked);
    settings->setValue(missingFolderKey, remembered);
    return findFileInFolders(remembered, fileName);
}
