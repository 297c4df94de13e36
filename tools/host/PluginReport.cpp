/*
 * Prints what the hosting code gathered about a plug-in as "key: value" lines on standard output.
 * Names are quoted, and indexed entries carry their index after the key. Fields that only VST2
 * fills appear only when they are non-empty, so which keys are printed depends on the format.
 */
#include "tools/host/HostedPlugin.h"

#include <iostream>

namespace
{
const char* yesNo(bool value)
{
    return value ? "yes" : "no";
}

void printBuses(const char* direction, const std::vector<BusReport>& buses)
{
    // The count comes first, then one line per bus with its quoted name and its channel count.
    std::cout << direction << "-buses: " << buses.size() << "\n";
    for (std::size_t i = 0; i < buses.size(); ++i)
        std::cout << direction << "-bus " << i << ": \"" << buses[i].name << "\" " << buses[i].channels
                  << "\n";
}

// The keys are passed in so that printHostCalls can print programs in the same layout under its
// own key names.
void printPrograms(const char* countKey, const char* nameKey, const std::vector<std::string>& programs)
{
    std::cout << countKey << ": " << programs.size() << "\n";
    for (std::size_t i = 0; i < programs.size(); ++i)
        std::cout << nameKey << " " << i << ": \"" << programs[i] << "\"\n";
}
} // namespace

void printReport(const PluginReport& report, bool listParameters)
{
    std::cout << "format: " << report.format << "\n"
              << "name: " << report.name << "\n"
              << "vendor: " << report.vendor << "\n"
              << "version: " << report.version << "\n";
    // Left empty for VST3, so that report has no unique-id line.
    if (!report.uniqueId.empty())
        std::cout << "unique-id: " << report.uniqueId << "\n";
    std::cout << "category: " << report.category << "\n";
    if (!report.programChunks.empty())
        std::cout << "program-chunks: " << report.programChunks << "\n";
    std::cout << "synth: " << yesNo(report.isSynth) << "\n"
              << "midi-input: " << yesNo(report.acceptsMidi) << "\n"
              << "midi-output: " << yesNo(report.producesMidi) << "\n"
              << "editor: " << yesNo(report.hasEditor) << "\n";
    // A non-empty tailSamples (VST2) takes the place of the tail-seconds line, so a report prints
    // one of the two and never both.
    if (report.tailSamples.empty())
        std::cout << "tail-seconds: " << report.tailSeconds << "\n";
    else
        std::cout << "tail-samples: " << report.tailSamples << "\n";
    std::cout << "input-channels: " << report.numInputChannels << "\n"
              << "output-channels: " << report.numOutputChannels << "\n";
    printBuses("input", report.inputBuses);
    printBuses("output", report.outputBuses);
    // Each pin prints a quoted label line followed by a flags line; a report without pins prints
    // neither.
    for (std::size_t i = 0; i < report.outputPins.size(); ++i)
        std::cout << "output-pin " << i << ": \"" << report.outputPins[i].label << "\"\n"
                  << "output-pin-flags " << i << ": " << report.outputPins[i].flags << "\n";
    printPrograms("programs", "program", report.programs);
    std::cout << "parameters: " << report.parameters.size() << "\n";
    // The parameter count is printed in every case; the names follow only when listParameters is
    // set.
    for (std::size_t i = 0; listParameters && i < report.parameters.size(); ++i)
        std::cout << "parameter " << i << ": \"" << report.parameters[i] << "\"\n";
}

void printParameterDetails(const std::vector<ParameterDetail>& details)
{
    // All four lines of one parameter come before the lines of the next one.
    for (std::size_t i = 0; i < details.size(); ++i)
        std::cout << "parameter-id " << i << ": " << details[i].id << "\n"
                  << "parameter-label " << i << ": \"" << details[i].label << "\"\n"
                  << "parameter-value " << i << ": " << details[i].value << "\n"
                  << "parameter-groups " << i << ": \"" << details[i].groups << "\"\n";
}

void printHostCalls(const HostCallCounts& counts, const std::vector<std::string>& programs)
{
    std::cout << "update-display-calls: " << counts.updateDisplay << "\n"
              << "io-changed-calls: " << counts.ioChanged << "\n";
    printPrograms("programs-after-calls", "program-after-calls", programs);
}
