/*
 * Creates a uniquely named folder under the system temporary folder, with access for its owner
 * only, and deletes it with all its contents when the object is destroyed.
 */
#include "TempFolder.h"

#include <random>
#include <stdexcept>

namespace test_support
{

TempFolder::TempFolder(const std::string& prefix)
{
    // create_directory fails on a name that exists, so a folder is never shared with another run.
    std::random_device entropy;
    std::uniform_int_distribution<unsigned> digit(0, 35);
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::string name = prefix + "-";
        // Eight characters drawn from 36 make up the suffix, and up to 100 names are tried before
        // the constructor throws.
        for (int i = 0; i < 8; ++i)
            name += "0123456789abcdefghijklmnopqrstuvwxyz"[digit(entropy)];
        std::error_code error;
        if (std::filesystem::create_directory(base / name, error))
        {
            folder = base / name;
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // Errors are swallowed so that the destructor never throws.
    std::filesystem::remove_all(folder, ignored);
}

} // namespace test_support
