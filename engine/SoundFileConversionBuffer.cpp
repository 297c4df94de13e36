#include "SoundFileConversionBuffer.h"

#include <memory>
#include <new>

namespace sound_file
{

namespace
{
struct StorageDeleter
{
    void operator()(void* storage) const noexcept { ::operator delete(storage); }
};
} // namespace

void* conversionBufferForThisThread() noexcept
{
    thread_local std::unique_ptr<void, StorageDeleter> buffer;
    if (buffer == nullptr)
        buffer.reset(::operator new(conversionBufferBytes, std::nothrow));
    return buffer.get();
}

} // namespace sound_file
