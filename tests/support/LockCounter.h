#pragma once

namespace test_support
{

// Counts the lock operations the current thread makes while an instance lives: mutex locks (tried
// ones too) and every condition-variable call, including those the C++ library makes inside its own
// code (std::mutex, std::condition_variable, atomic waits and notifications). The test program is
// linked so that every such call passes through the counter; link the lock_counter library.
class ScopedLockCounter
{
public:
    ScopedLockCounter();
    ~ScopedLockCounter();
    ScopedLockCounter(const ScopedLockCounter&) = delete;
    ScopedLockCounter& operator=(const ScopedLockCounter&) = delete;

    long locks() const;

private:
    long startCount;
    bool wasCounting;
};

} // namespace test_support
