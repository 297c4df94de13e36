#pragma once

#include <filesystem>
#include <string>

namespace test_support
{

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object dies.
class TempFolder
{
public:
    explicit TempFolder(const std::string& prefix = "sampler-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }
    std::filesystem::path operator/(const std::string& name) const { return folder / name; }

private:
    std::filesystem::path folder;
};

} // namespace test_support
