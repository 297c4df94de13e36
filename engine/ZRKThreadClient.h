#pragma once

// An object served by the module's streaming thread. The thread calls threadCallback once per
// wake-up for every registered client, in registration order.
class ZRKThreadClient
{
public:
    // Streaming thread only.
    virtual void threadCallback() = 0;
    virtual ~ZRKThreadClient() = default;
};
