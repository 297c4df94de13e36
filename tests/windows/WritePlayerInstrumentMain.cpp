// Writes an instrument whose player is the test writer's: the default layout over the two-colour
// background of PngWriter.h, with one looped zone.
//     write_player_instrument INSTRUMENT.zrk

#include "tests/support/InstrumentFileWriter.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "Usage: " << argv[0] << " INSTRUMENT.zrk\n";
        return 2;
    }
    try
    {
        test_support::InstrumentFile file;
        file.instrumentName = "Pictured";
        auto& zone =
            file.addGroup("G").addZone("s", test_support::SampleRecord::mono(std::vector<float>(4096, 0.5f)));
        zone.record.loopMode = 2;
        file.writeTo(argv[1]);
    }
    catch (const std::exception& error)
    {
        std::cerr << argv[0] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
