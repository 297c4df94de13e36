// The built VST3 and VST2 plug-ins, loaded by the headless host in a child process.
#include "tests/plugin/EndToEndFixture.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{

using PluginEndToEnd = end_to_end::HostedPluginTest;

// --report makes the host print key/value lines that run[] looks up. The two formats report tail
// and category under different keys and with different words, so the expectations split by format.
TEST_P(PluginEndToEnd, ReportsItsIdentity)
{
    const auto run = host({"--report"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run["format"], GetParam().format);
    EXPECT_EQ(run["name"], "QUILTON Zezuduv v1");
    EXPECT_EQ(run["vendor"], "Farrowdene");
    EXPECT_EQ(run["version"], "2.10.3");
    EXPECT_EQ(run["synth"], "yes");
    EXPECT_EQ(run["midi-input"], "yes");
    EXPECT_EQ(run["midi-output"], "no");
    EXPECT_EQ(run["editor"], "yes");
    if (isVst2())
    {
        EXPECT_EQ(run["tail-samples"], "0");
        EXPECT_EQ(run["unique-id"], "73Lq");
        EXPECT_EQ(run["category"], "synth");
        EXPECT_EQ(run["program-chunks"], "yes");
    }
    else
    {
        EXPECT_EQ(run["tail-seconds"], "0");
        EXPECT_EQ(run["category"], "Instrument");
    }
}

TEST_P(PluginEndToEnd, HasSixteenNamedStereoOutputsAndNoInput)
{
    const auto run = host({"--report"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run["input-channels"], "0");
    EXPECT_EQ(run["input-buses"], "0");
    EXPECT_EQ(run["output-channels"], "32");
    // ASSERT stops the test on a wrong bus count before the sixteen per-bus lookups below.
    ASSERT_EQ(run["output-buses"], "16");
    for (int bus = 0; bus < 16; ++bus)
    {
        // Bus 0 is Main and buses 1 to 15 are Aux 1 to Aux 15. Each is reported as its quoted name
        // followed by its channel count of 2.
        const std::string name = bus == 0 ? "Main" : "Aux " + std::to_string(bus);
        EXPECT_EQ(run["output-bus " + std::to_string(bus)], "\"" + name + "\" 2");
        if (isVst2())
        {
            // A VST2 host pairs pins by their flags: the stereo flag marks the first of a pair.
            const auto left = std::to_string(2 * bus);
            // Bus b owns pins 2b and 2b+1, so bus 3 has pins 6 and 7, named "Aux 3 L" and "Aux 3
            // R".
            const auto right = std::to_string(2 * bus + 1);
            EXPECT_EQ(run["output-pin " + left], "\"" + name + " L\"");
            EXPECT_EQ(run["output-pin-flags " + left], "active stereo speaker");
            EXPECT_EQ(run["output-pin " + right], "\"" + name + " R\"");
            EXPECT_EQ(run["output-pin-flags " + right], "active speaker");
        }
    }
}

TEST_P(PluginEndToEnd, RendersSilenceForNotesAndMidiFiles)
{
    const auto wav = home.getChildFile("notes.wav");
    auto run = host({"--render", wav.getFullPathName().toStdString(), "--notes", "C4,E4:90,G4:80:1.0:0.25",
                     "--seconds", "1.5", "--rate", "44100", "--block", "300"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // Three notes give six events, an on and an off for each. 1.5 s at 44100 Hz is 66150 frames.
    EXPECT_EQ(run["render-events"], "6");
    EXPECT_EQ(run["render-frames"], "66150");
    EXPECT_EQ(run["render-channels"], "2");
    // A peak of 0 means every rendered sample is exactly zero.
    EXPECT_EQ(run["render-peak"], "0");
    // 44 bytes of WAV header plus 66150 frames × 2 channels × 4 bytes of 32-bit sample. GE leaves
    // room for any extra chunks in the file.
    EXPECT_GE(wav.getSize(), 44 + 66150 * 2 * 4);

    juce::MidiMessageSequence track;
    // At 960 ticks per quarter note, the note starts at tick 0, the sustain controller (64)
    // follows at tick 96 and the note ends one quarter note in: three events.
    track.addEvent(juce::MidiMessage::noteOn(1, 48, 0.5f), 0.0);
    track.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 96.0);
    track.addEvent(juce::MidiMessage::noteOff(1, 48), 960.0);
    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote(960);
    midiFile.addTrack(track);
    const auto smf = home.getChildFile("phrase.mid");
    {
        juce::FileOutputStream stream(smf);
        ASSERT_TRUE(midiFile.writeTo(stream));
    }
    run = host({"--render", home.getChildFile("phrase.wav").getFullPathName().toStdString(), "--midi",
                smf.getFullPathName().toStdString(), "--all-channels", "--offline"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run["render-events"], "3");
    EXPECT_EQ(run["render-channels"], "32");
    EXPECT_EQ(run["render-peak"], "0");
}

TEST_P(PluginEndToEnd, SurvivesTwentyCreateDestroyCycles)
{
    const auto run = host({"--cycles", "20"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run["cycles"], "20");
}

TEST_P(PluginEndToEnd, UsesTheSettingsFileUnderTheConfigFolder)
{
    // A file the plug-in would never write is set aside unread: proof that this is the file it opens.
    ASSERT_TRUE(settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE(
        settingsFile().replaceWithText("<!DOCTYPE p [<!ENTITY a \"&a;&a;\">]><PROPERTIES>&a;</PROPERTIES>"));
    const auto run = host({"--report"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // The unparsable file is moved aside rather than deleted: the original path is gone and a
    // .damaged sibling exists.
    EXPECT_FALSE(settingsFile().exists());
    EXPECT_TRUE(settingsFile().getSiblingFile("pluginsettings.xml.damaged").existsAsFile());
    // No settings folder appears directly under the home folder, so the config folder is the only
    // place used.
    EXPECT_FALSE(home.getChildFile("Vorna Sampler Player").exists());
}

INSTANTIATE_TEST_SUITE_P(Builds, PluginEndToEnd, end_to_end::pluginBuilds(), end_to_end::nameOf);

TEST(PluginEndToEndVst3, RefusesAMonoMainOutput)
{
    // This test has no fixture, so it makes its own temporary home. The home is deleted before the
    // assertions, so it is removed even when a check fails.
    const auto home = makeUniqueTemporaryFolder("sampler-e2e-home-");
    home.createDirectory();
    const auto run =
        runHost({"--plugin", SAMPLER_VST3_BUNDLE, "--check-layouts"}, home.getFullPathName().toStdString());
    home.deleteRecursively();
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run["layout main-mono"], "refused");
    EXPECT_EQ(run["layout main-stereo"], "accepted");
}

// Exit code 2 marks a command line the host rejects outright. Code 1 marks a well-formed line
// whose work fails, with an "error: " line in its errors.
TEST(HostCommandLine, ExplainsItselfAndRefusesWrongUse)
{
    const std::string home =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getFullPathName().toStdString();
    auto run = runHost({"--help"}, home);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("--plugin PATH"), std::string::npos);

    // Each line is wrong in one way: no arguments, a missing path, a non-numeric rate, notes
    // together with a MIDI file, an unknown format, a negative count, and an unknown option.
    const std::vector<std::vector<std::string>> wrongLines = {
        {},
        {"--plugin"},
        {"--plugin", "x.vst3", "--rate", "fast"},
        {"--plugin", "x.vst3", "--notes", "C4", "--midi", "x.mid"},
        {"--plugin", "x.vst3", "--format", "au"},
        {"--plugin", "x.vst3", "--await-host-calls", "-1"},
        {"--plugin", "x.vst3", "--unknown"},
    };
    for (const auto& line : wrongLines)
        EXPECT_EQ(runHost(line, home).exitCode, 2) << (line.empty() ? "" : line.back());

    // Each line is well formed but cannot be carried out: a missing bundle, a missing VST2
    // library, an unparsable note and a missing MIDI file.
    const std::vector<std::vector<std::string>> failingLines = {
        {"--plugin", "/nonexistent/X.vst3"},
        {"--plugin", "/nonexistent/X.so"},
        {"--plugin", SAMPLER_VST3_BUNDLE, "--notes", "H9"},
        {"--plugin", SAMPLER_VST3_BUNDLE, "--midi", "/nonexistent.mid"},
    };
    for (const auto& line : failingLines)
    {
        run = runHost(line, home);
        EXPECT_EQ(run.exitCode, 1) << line.back();
        EXPECT_NE(run.errors.find("error: "), std::string::npos) << line.back();
    }
}

} // namespace
