/*
 * Deleter for FileHandle: closes a non-null stream and discards fclose's result.
 */
#include "Files.h"

namespace platform
{

void FileCloser::operator()(std::FILE* file) const noexcept
{
    if (file != nullptr)
        std::fclose(file);
}

} // namespace platform
