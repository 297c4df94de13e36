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
    std::cout << direction << "-buses: " << buses.size() << "\n";
    for (std::size_t i = 0; i < buses.size(); ++i)
        std::cout << direction << "-bus " << i << ": \"" << buses[i].name << "\" " << buses[i].channels
                  << "\n";
}
} // namespace

void printReport(const PluginReport& report, bool listParameters)
{
    std::cout << "format: " << report.format << "\n"
              << "name: " << report.name << "\n"
              << "vendor: " << report.vendor << "\n"
              << "version: " << report.version << "\n";
    if (!report.uniqueId.empty())
        std::cout << "unique-id: " << report.uniqueId << "\n";
    std::cout << "category: " << report.category << "\n";
    if (!report.programChunks.empty())
        std::cout << "program-chunks: " << report.programChunks << "\n";
    std::cout << "synth: " << yesNo(report.isSynth) << "\n"
              << "midi-input: " << yesNo(report.acceptsMidi) << "\n"
              << "midi-output: " << yesNo(report.producesMidi) << "\n"
              << "editor: " << yesNo(report.hasEditor) << "\n"
              << "tail-seconds: " << report.tailSeconds << "\n"
              << "input-channels: " << report.numInputChannels << "\n"
              << "output-channels: " << report.numOutputChannels << "\n";
    printBuses("input", report.inputBuses);
    printBuses("output", report.outputBuses);
    for (std::size_t i = 0; i < report.outputPins.size(); ++i)
        std::cout << "output-pin " << i << ": \"" << report.outputPins[i] << "\"\n";
    std::cout << "programs: " << report.programs.size() << "\n";
    for (std::size_t i = 0; i < report.programs.size(); ++i)
        std::cout << "program " << i << ": \"" << report.programs[i] << "\"\n";
    std::cout << "parameters: " << report.parameters.size() << "\n";
    for (std::size_t i = 0; listParameters && i < report.parameters.size(); ++i)
        std::cout << "parameter " << i << ": \"" << report.parameters[i] << "\"\n";
}

void printParameterDetails(const std::vector<ParameterDetail>& details)
{
    for (std::size_t i = 0; i < details.size(); ++i)
        std::cout << "parameter-id " << i << ": " << details[i].id << "\n"
                  << "parameter-label " << i << ": \"" << details[i].label << "\"\n"
                  << "parameter-value " << i << ": " << details[i].value << "\n"
                  << "parameter-groups " << i << ": \"" << details[i].groups << "\"\n";
}
