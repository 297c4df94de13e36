#pragma once

class RFader;

// Told by a fader of every change the user makes to its value. Message thread.
class RFaderDelegate
{
public:
    virtual ~RFaderDelegate() = default;
    // The user changed the fader's value; read it from the fader. `final` is false for each step of a
    // drag and true for a click, a wheel step or a double click.
    virtual void faderValueChanged(RFader* fader, bool final) = 0;
};
