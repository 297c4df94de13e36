#include "SoundFileConversionBuffer.h"

#include <new>

namespace sound_file
{

namespace
{
// The calling thread's lent area. A plain pointer: nothing to destroy when the thread ends.
thread_local void* lentToThisThread = nullptr;
} // namespace

ConversionBuffer::ConversionBuffer() noexcept : storage(::operator new(conversionBufferBytes, std::nothrow))
{
}

void ConversionBuffer::Release::operator()(void* memory) const noexcept
{
    ::operator delete(memory);
}

LentConversionBuffer::LentConversionBuffer(ConversionBuffer& buffer) noexcept : previous(lentToThisThread)
{
    lentToThisThread = buffer.data();
}

LentConversionBuffer::~LentConversionBuffer()
{
    lentToThisThread = previous;
}

ConversionArea::ConversionArea() noexcept : area(lentToThisThread)
{
    if (area == nullptr)
        area = own.emplace().data();
}

} // namespace sound_file
