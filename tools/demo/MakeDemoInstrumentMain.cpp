// Writes the demo instrument and the demo phrase:
//     make_demo_instrument INSTRUMENT.zrk PHRASE.mid

#include "tools/demo/DemoInstrument.h"
#include "tools/demo/DemoPhrase.h"

#include <exception>
#include <iostream>

// Exit status 2 means a wrong command line and 1 means a failed write.
int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "Usage: " << argv[0] << " INSTRUMENT.zrk PHRASE.mid\n";
        return 2;
    }
    try
    {
        // Both writes may throw; the catch below turns any std::exception into status 1, so a
        // failed instrument write leaves the phrase unwritten.
        demo::makeDemoInstrument().writeTo(argv[1]);
        test_support::writeFile(argv[2], demo::makeDemoPhrase());
    }
    catch (const std::exception& error)
    {
        std::cerr << argv[0] << ": " << error.what() << "\n";
        return 1;
    }
    std::cout << "Wrote " << argv[1] << " and " << argv[2] << "\n";
    return 0;
}
