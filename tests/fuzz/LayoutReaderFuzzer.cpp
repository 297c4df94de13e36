// Any bytes as a player layout, built into a player view and drawn: the build must neither crash, hang,
// read out of bounds nor leak, and never make more controls or skin images than its caps.
//
// The engine carries three background bytes (no background), so that each input pays for its own
// pictures only. Drawing goes into a fixed 256 x 256 picture: the view may be as large as 8192 x 8192,
// and a host draws only what its window shows.

#include "editor/CPlayerGUI.h"
#include "engine/MInstrument.h"

#include <cstdlib>

namespace
{
struct Player
{
    juce::ScopedJuceInitialiser_GUI gui;
    MInstrument engine;
    CPlayerGUI view{&engine, nullptr};
};

Player* player = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    player = new Player();
    player->engine.backgroundImage = {1, 2, 3};
    player->view.alertHandler = [](const juce::String&, const juce::String&) {};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    player->engine.layoutXml.assign(reinterpret_cast<const char*>(data), size);
    auto& view = player->view;
    if (!view.buildFromLayout() || view.allControls.size() > CPlayerGUI::maxControls ||
        view.skinImages.size() > CPlayerGUI::maxSkinImages)
        std::abort();
    juce::Image canvas(juce::Image::ARGB, 256, 256, true);
    juce::Graphics g(canvas);
    view.paintEntireComponent(g, false);
    return 0;
}
