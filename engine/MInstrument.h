#pragma once

// Interim engine shell: the settings block and the delegate, enough for the processor to own an
// engine. The full engine replaces this file.

#include "engine/MInstrumentParams.h"
#include "engine/ZRKDelegate.h"

class MInstrument
{
public:
    MInstrumentParams params {};

    // Message thread.
    MInstrument();
    ~MInstrument();

    // Message thread, before processing starts.
    void setDelegate(ZRKDelegate* newDelegate) { delegate = newDelegate; }

    static constexpr int engineVersion = 21003;
    // Any thread.
    int getVersion() const { return engineVersion; }

private:
    ZRKDelegate* delegate = nullptr;
};
