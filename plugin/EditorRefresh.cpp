#include "plugin/EditorRefresh.h"

#include "plugin/CTQR.h"

void requestEditorRefresh(CTQR&)
{
    // The placeholder editor shows no engine values, so there is nothing to refresh yet. The player
    // editor hooks in here: trigger its asynchronous updater under the processor's editor guard.
}
