#pragma once

#include "platform/Files.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Reading the fields of an instrument file. The file is little-endian and read strictly in order.

// Any thread. Opens the file at the UTF-8 `path` for binary reading; regular files only (a
// directory, FIFO or device fails like a missing file). Null on failure.
platform::FileHandle openFileUtf8(const std::string& path);

// Any thread, on a stream it alone reads. One string field of at most `maxLength` bytes: the bytes
// up to the first zero byte, which is consumed, or all `maxLength` bytes when none of them is zero
// (the next field then starts right after them). The end of the file ends the field. Raw bytes, no
// conversion.
std::string readCString(std::FILE* file, std::size_t maxLength);

// A stream positioned on the fields of one instrument file, with the file's size, so that counts and
// lengths can be bounded by the bytes that are left. Any thread, one at a time.
class InstrumentFileInput
{
public:
    explicit InstrumentFileInput(std::FILE* stream);

    std::FILE* stream() const { return file; }
    std::int64_t position() const;
    std::int64_t size() const { return fileSize; }
    std::int64_t bytesLeft() const;
    bool atEnd() const { return bytesLeft() <= 0; }
    bool seek(std::int64_t offset) const;

    // Reads sizeof(T) bytes over `value`; bytes the file no longer holds keep what `value` held.
    // Returns whether every byte was read.
    template <typename T> bool read(T& value) const { return readBytes(&value, sizeof value); }
    bool readBytes(void* destination, std::size_t count) const;

    std::string readString(std::size_t maxLength) const { return readCString(file, maxLength); }

    // A signed count of entries that each take at least one byte: negative counts give 0, larger
    // ones are cut to the bytes left.
    std::int32_t boundedCount(std::int32_t count) const;

private:
    std::FILE* file;
    std::int64_t fileSize = 0;
};
