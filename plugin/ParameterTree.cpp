#include "plugin/ParameterTree.h"

#include "plugin/CTQR.h"
#include "plugin/CTQRBoolParameter.h"
#include "plugin/CTQRGroupParameter.h"
#include "plugin/CTQRParameter.h"

#include <memory>

namespace
{
using Group = juce::AudioProcessorParameterGroup;

constexpr int numGroupSubgroups = 10;

std::unique_ptr<Group> makeGroup(const juce::String& id, const juce::String& name)
{
    return std::make_unique<Group>(id, name, "-");
}

std::unique_ptr<Group> instrumentGroup(CTQR& owner)
{
    auto& p = owner.instrument.params;
    auto group = makeGroup("instrument", "Instrument Parameters");
    group->addChild(std::make_unique<CTQRParameter>(owner, 2, "Gain", "dB", -60.0f, 6.0f, 0.0f, &p.volume));
    group->addChild(std::make_unique<CTQRParameter>(owner, 3, "Pan", "", -1.0f, 1.0f, 0.0f, &p.pan));
    group->addChild(
        std::make_unique<CTQRParameter>(owner, 1, "Glide Time", "s", 0.0f, 1.0f, 0.0f, &p.glideTime));
    group->addChild(std::make_unique<CTQRParameter>(owner, 10, "Filter Cutoff Frequency", "", 0.0f, 1.0f,
                                                    1.0f, &p.filterCutoff));
    group->addChild(
        std::make_unique<CTQRParameter>(owner, 4, "LFO Rate", "hz", 0.001f, 20.0f, 1.0f, &p.lfoRate));
    group->addChild(
        std::make_unique<CTQRParameter>(owner, 5, "LFO Depth", "", 0.0f, 1.0f, 1.0f, &p.lfoDepth));
    return group;
}

struct EffectAmount
{
    int code;
    const char* name;
    float MInstrumentParams::*field;
};

struct EffectUnit
{
    const char* id;
    const char* name;
    int enableCode;
    const char* enableName;
    std::int32_t MInstrumentParams::*enable;
    EffectAmount amounts[4];
};

std::unique_ptr<Group> effectsGroup(CTQR& owner)
{
    using P = MInstrumentParams;
    static const EffectUnit units[] = {
        {"dist",
         "Distortion Parameters",
         200,
         "Distortion Enable",
         &P::distortionEnabled,
         {{400, "Distortion Drive", &P::distortionDrive},
          {401, "Distortion Gain", &P::distortionGain},
          {402, "Distortion Mix", &P::distortionMix}}},
        {"delay",
         "Delay Parameters",
         201,
         "Delay Enable",
         &P::delayEnabled,
         {{405, "Delay Time", &P::delayTime},
          {406, "Delay Feedback", &P::delayFeedback},
          {407, "Delay Mix", &P::delayMix}}},
        {"chorus",
         "Chorus Parameters",
         202,
         "Chorus Enable",
         &P::chorusEnabled,
         {{409, "Chorus Mod", &P::chorusMod},
          {408, "Chorus Frequency", &P::chorusFrequency},
          {410, "Chorus Mix", &P::chorusMix}}},
        {"reverb",
         "Reverb Parameters",
         203,
         "Reverb Enable",
         &P::reverbEnabled,
         {{411, "Reverb Size", &P::reverbSize},
          {412, "Reverb Damping", &P::reverbDamping},
          {413, "Reverb Width", &P::reverbWidth},
          {414, "Reverb Mix", &P::reverbMix}}},
    };
    constexpr int delayTimeCode = 405;

    auto& block = owner.instrument.params;
    auto group = makeGroup("fxs", "Effect Parameters");
    for (const auto& unit : units)
    {
        auto subgroup = makeGroup(unit.id, unit.name);
        subgroup->addChild(std::make_unique<CTQRBoolParameter>(owner, unit.enableCode, unit.enableName, false,
                                                               &(block.*unit.enable)));
        for (const auto& amount : unit.amounts)
        {
            if (amount.name == nullptr)
                break;
            const bool isDelayTime = amount.code == delayTimeCode;
            subgroup->addChild(
                std::make_unique<CTQRParameter>(owner, amount.code, amount.name, isDelayTime ? "s" : "", 0.0f,
                                                isDelayTime ? 8.0f : 1.0f, 0.0f, &(block.*amount.field)));
        }
        group->addChild(std::move(subgroup));
    }
    return group;
}

std::unique_ptr<Group> groupsGroup(CTQR& owner)
{
    static const struct
    {
        int code;
        const char* word;
        const char* label;
        float minimum;
        float maximum;
        float defaultValue;
    } rows[] = {
        {100, "Gain", "dB", -60.0f, 6.0f, 0.0f},        {106, "Pan", "", -1.0f, 1.0f, 0.0f},
        {107, "Tune", "semitone", -12.0f, 12.0f, 0.0f}, {101, "Attack", "", 0.0f, 2.0f, 1.0f},
        {102, "Decay", "", 0.0f, 2.0f, 1.0f},           {103, "Sustain", "", 0.0f, 2.0f, 1.0f},
        {104, "Release", "", 0.0f, 2.0f, 1.0f},
    };

    auto group = makeGroup("groups", "Group Parameters");
    for (int k = 0; k < numGroupSubgroups; ++k)
    {
        const juce::String subgroupId = "Group " + juce::String(k + 1) + " ";
        auto subgroup = makeGroup(subgroupId, subgroupId + " Parameters");
        for (const auto& row : rows)
            subgroup->addChild(std::make_unique<CTQRGroupParameter>(owner, row.code, subgroupId + row.word,
                                                                    row.label, row.minimum, row.maximum,
                                                                    row.defaultValue, k));
        group->addChild(std::move(subgroup));
    }
    return group;
}
} // namespace

void addHostParameters(CTQR& processor)
{
    processor.addParameterGroup(instrumentGroup(processor));
    processor.addParameterGroup(effectsGroup(processor));
    processor.addParameterGroup(groupsGroup(processor));
}
