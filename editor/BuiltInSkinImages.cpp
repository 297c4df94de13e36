/*
 * Maps each picture to the PNG the plug-in carries and decodes it on first request, keeping the
 * image in that picture's slot.
 */
#include "editor/BuiltInSkinImages.h"

#include "editor/skindata/SkinImageDecoder.h"

const skinPictures::Picture& BuiltInSkinImages::png(Picture picture)
{
    switch (picture)
    {
    case Picture::background:
        return skinPictures::background;
    case Picture::button:
        return skinPictures::button;
    case Picture::fader:
        return skinPictures::fader;
    case Picture::meter:
        return skinPictures::meter;
    case Picture::vu:
        break;
    }
    // vu, and any value outside the enum, falls through to the vu picture.
    return skinPictures::vu;
}

juce::Image BuiltInSkinImages::get(Picture picture)
{
    // The slot index is the enum's value, 0 to 4.
    auto& slot = decoded[static_cast<std::size_t>(picture)];
    if (!slot)
    {
        const auto& file = png(picture);
        slot = skinImage::decode(file.data, file.size);
    }
    return *slot;
}
