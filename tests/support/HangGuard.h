#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace test_support
{

// Ends the test program with a message when the scope it guards has not finished within the time
// limit, so that a hang (which no assertion can catch) fails the test at once instead of running into
// the test runner's overall time-out. The guarded code runs on the test's own thread.
class HangGuard
{
public:
    HangGuard(std::string what, std::chrono::seconds limit)
        : watcher(
              [this, what = std::move(what), limit]
              {
                  std::unique_lock<std::mutex> lock(mutex);
                  if (!finished.wait_for(lock, limit, [this] { return done; }))
                  {
                      std::fprintf(stderr, "HangGuard: %s did not finish within %lld s\n", what.c_str(),
                                   static_cast<long long>(limit.count()));
                      std::abort();
                  }
              })
    {
    }

    ~HangGuard()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        finished.notify_all();
        watcher.join();
    }

    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watcher;
};

} // namespace test_support
