#pragma once

class CTQR;

// Any thread, the audio thread included: asks the open editor, if any, to reload its controls from
// the engine on the message thread. Only posts; never waits and never allocates.
void requestEditorRefresh(CTQR& processor);
