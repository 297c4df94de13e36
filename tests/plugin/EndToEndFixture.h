#pragma once

// Shared set-up of the end-to-end tests: each test runs one built plug-in (VST3 or VST2) in the headless
// host, in a child process whose HOME is a temporary folder of its own.
#include "tests/plugin/HostProcess.h"
#include "tests/plugin/UniqueTemporaryFolder.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace end_to_end
{

struct PluginBuild
{
    const char* format;
    const char* path;
};

inline void PrintTo(const PluginBuild& build, std::ostream* stream)
{
    *stream << build.format << " " << build.path;
}

// Names the instantiated tests after the plug-in format.
inline std::string nameOf(const testing::TestParamInfo<PluginBuild>& info)
{
    return info.param.format;
}

// Both built plug-ins, as parameters of a test suite.
inline auto pluginBuilds()
{
    return testing::Values(PluginBuild{"VST3", SAMPLER_VST3_BUNDLE},
                           PluginBuild{"VST2", SAMPLER_VST2_PLUGIN});
}

// A built plug-in run by the host with a fresh, empty HOME folder.
class HostedPluginTest : public testing::TestWithParam<PluginBuild>
{
protected:
    explicit HostedPluginTest(const char* homePrefix = "sampler-e2e-home-")
        : home(makeUniqueTemporaryFolder(homePrefix))
    {
    }

    void SetUp() override { ASSERT_TRUE(home.createDirectory()); }
    void TearDown() override { home.deleteRecursively(); }

    // The plug-in file the host loads.
    virtual std::string pluginPath() const { return GetParam().path; }

    // Runs the host on the plug-in with the given further arguments and environment entries;
    // `onDisplay` lets it show windows on this process's X display. A host still running after
    // `timeoutSeconds` is ended and its run marked as timed out.
    HostRun host(std::vector<std::string> arguments, const std::vector<std::string>& environment = {},
                 bool onDisplay = false, int timeoutSeconds = 120) const
    {
        arguments.insert(arguments.begin(), {"--plugin", pluginPath()});
        return runHost(arguments, home.getFullPathName().toStdString(), environment, timeoutSeconds,
                       onDisplay);
    }

    bool isVst2() const { return std::string(GetParam().format) == "VST2"; }

    juce::File settingsFile() const
    {
        return home.getChildFile(".config/Vorna Sampler Player/pluginsettings.xml");
    }

    const juce::File home;
};

// Makes every load of the plug-in wait at its end until the plug-in is destroyed: a save meanwhile
// sees the load under way, and destruction always finds one running.
inline const std::string holdLoadsUntilDestruction = "SAMPLER_TEST_HOLD_LOAD_END=destruction";

// As HostedPluginTest, with the host loading the test's own copy of the plug-in, so that the default
// instrument folder next to it is the test's.
class InstalledPluginTest : public HostedPluginTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostedPluginTest::SetUp());
        const juce::File built(GetParam().path);
        plugin = installation.getChildFile(built.getFileName());
        if (built.isDirectory())
            ASSERT_TRUE(built.copyDirectoryTo(plugin));
        else
            ASSERT_TRUE(built.copyFileTo(plugin));
    }

    void TearDown() override
    {
        HostedPluginTest::TearDown();
        installation.deleteRecursively();
    }

    std::string pluginPath() const override { return plugin.getFullPathName().toStdString(); }

    juce::File defaultInstrumentFolder() const
    {
        return installation.getChildFile(plugin.getFileNameWithoutExtension() + ".instruments");
    }

    const juce::File installation = makeUniqueTemporaryFolder("sampler-e2e-install-");
    juce::File plugin;
};

} // namespace end_to_end
