// Writes the seed corpora of the skin fuzz targets: skin-seed-corpus <folder>. Creates <folder>/layout,
// <folder>/png, <folder>/jpeg and <folder>/gif with well-formed and damaged inputs.

#include "resources/DefaultPlayerLayout.h"
#include "tests/editor/SkinFixtures.h"
#include "tests/support/InstrumentFileWriter.h"

#include <cstdio>
#include <filesystem>

namespace
{
using skin_test::Bytes;

// Creates the folder, and any missing parents, on every call, so the first seed written into png,
// jpeg, gif or layout also makes that subfolder.
void write(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes)
{
    std::filesystem::create_directories(folder);
    test_support::writeFile(folder / name, bytes);
}

// Copies the characters byte for byte into a Bytes buffer and adds no terminator.
Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Wraps one image file as an <images> element whose only child is named by id and gets a 2x="1"
// attribute when twoX is set; the file itself goes in as skin_test::memoryBlockText. For example,
// id "1" with twoX false gives "<images><1>…</1></images>".
std::string images(const std::string& id, const Bytes& file, bool twoX)
{
    return "<images><" + id + (twoX ? " 2x=\"1\">" : ">") + skin_test::memoryBlockText(file) + "</" + id +
           "></images>";
}
} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument, the target folder, is accepted; anything else prints the usage and
    // exits with status 2.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // Keeps JUCE's GUI subsystem initialised for the rest of main, around all the picture encoding
    // below.
    const juce::ScopedJuceInitialiser_GUI gui;
    const std::filesystem::path root = argv[1];

    // One picture from rowCodedPicture(6, 24) is encoded both as PNG and as JPEG, so the two seed
    // sets share their content.
    const auto small = skin_test::rowCodedPicture(6, 24);
    const Bytes png = skin_test::pngBytes(small);
    const Bytes jpeg = skin_test::jpegBytes(small);
    const std::vector<Bytes> gifs = {skin_test::gifBytes(6, 24), skin_test::gifBytes(7, 9, true, true)};

    write(root / "png", "small.png", png);
    // The cut seeds keep only the first half of the encoded bytes, rounded down, so the decoder
    // meets a truncated file; a 101-byte PNG would give a 50-byte cut.
    write(root / "png", "cut.png",
          Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2)));
    write(root / "jpeg", "small.jpg", jpeg);
    write(root / "jpeg", "cut.jpg",
          Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2)));
    // The GIF seeds are named by their index: seed-0.gif and seed-1.gif.
    for (std::size_t i = 0; i < gifs.size(); ++i)
        write(root / "gif", "seed-" + std::to_string(i) + ".gif", gifs[i]);

    const auto layouts = root / "layout";
    write(layouts, "default.xml", text(std::string(defaultPlayerLayout)));
    // Every control kind appears, with the PNG, the first GIF (marked 2x) and the JPEG embedded as
    // images 1, 2 and 3; the numeric attribute names stand as the layout format uses them.
    write(
        layouts, "every-control.xml",
        text("<player width=\"320\" height=\"200\" website=\"https://example.com\" 2x=\"0\">" +
             images("1", png, false) + images("2", gifs[0], true) + images("3", jpeg, false) +
             "<Label x=\"4\" y=\"4\" 8=\"name\" 2=\"1\" 5=\"36\" 6=\"Sans\" 7=\"14\" 16777957=\"ffffffff\"/>"
             "<keyboard y=\"150\" width=\"300\" 4=\"36,72\" 2=\"3\" 3=\"1\"/>"
             "<knob x=\"10\" y=\"60\" 1=\"1\" 11=\"4\" 2=\"2\" 9=\"3\"/><knob x=\"60\" y=\"60\" 2=\"201\"/>"
             "<Combo x=\"100\" width=\"80\" height=\"20\" 2=\"102\" 16780644=\"0\"/>"
             "<button x=\"200\" 1=\"2\" 2=\"10\" 10=\"64\" 3=\"1\"/><button x=\"250\" 2=\"-1\" 8=\"web\"/>"
             "<fader x=\"280\" height=\"100\" 1=\"3\" 2=\"100\"/><fader x=\"150\" y=\"100\" width=\"100\" "
             "3=\"1\"/>"
             "<meter x=\"300\" 1=\"1\" 4=\"-60,6\" 2=\"1\"/><vu x=\"240\" y=\"100\" 11=\"6\" 1=\"2\"/>"
             "</player>"));
    // Covers XML syntax the other layouts lack: a declaration, a comment, processing instructions,
    // entity and character references, CDATA, and image children holding short texts such as
    // 3.AAAA and -1.
    write(layouts, "markup.xml",
          text("<?xml version=\"1.0\"?><!-- c --><PLAYER><?pi x?><label "
               "8=\"&amp;&#65;&#x42;\"><![CDATA[t]]></label>"
               "<images><7>3.AAAA</7><8>-1.</8></images></PLAYER>"));
    return 0;
}
