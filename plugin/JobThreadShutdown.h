#pragma once

#include <juce_core/juce_core.h>

// Ends a thread pool's work for good, bounded only by the end of its jobs, never by time: drops the
// queued jobs, asks a running one to stop and waits until it has ended by itself (its deletion
// included), then has every worker leave its loop and waits until each thread has left the system
// (its thread-exit work done, not only counted finished by JUCE). The pool's own destructor then finds
// no thread left to stop, so it never kills one, however long a loaded machine keeps a worker from
// running.
//
// Any thread but the pool's own. Jobs added afterwards never run; the pool deletes them when it is
// destroyed.
void stopPoolThreads(juce::ThreadPool& pool);
