#pragma once

class CTQR;

// Message thread, the last step of the processor's constructor: creates the 93 host parameters in
// host order and hands them to the processor in three groups, "instrument", "fxs" and "groups".
void addHostParameters(CTQR& processor);
