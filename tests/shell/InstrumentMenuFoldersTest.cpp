// The instrument menu's folders at this platform's own separators: the Windows build runs it too.
#include "shell/InstrumentMenuFolders.h"

#include <gtest/gtest.h>

namespace
{

// Each row holds a path, the folder folderOf must return and the name subMenuName must make from
// that folder; the last row has no separator and is checked on both platforms.
TEST(InstrumentMenuFolders, SplitsAtThePlatformsSeparators)
{
    const struct
    {
        const char* path;
        const char* folder;
        const char* subMenu;
    } cases[] = {
#if defined(_WIN32)
        {"C:\\Lib\\Strings.instruments\\a.zrk", "C:\\Lib\\Strings.instruments", "Strings"},
        {"C:/Lib/Keys/k.zrk", "C:/Lib/Keys", "Keys"},
        {"C:\\Lib/Pads\\p.zrk", "C:\\Lib/Pads", "Pads"},
        {"\\\\server\\share\\x.zrk", "\\\\server\\share", "share"},
        {"C:\\r.zrk", "C:", "C:"},
        {"\\r.zrk", "\\", ""},
#else
        {"/lib/Strings.instruments/a.zrk", "/lib/Strings.instruments", "Strings"},
        {"/lib/a\\b/c.zrk", "/lib/a\\b", "a\\b"},
        {"C:\\Lib\\a.zrk", "C:\\Lib\\a.zrk", "C:\\Lib\\a"},
        {"/r.zrk", "/", ""},
#endif
        {"r.zrk", "r.zrk", "r"},
    };
    // On Windows both slash kinds separate and a drive or root stays the folder; elsewhere only
    // '/' does, so backslashes stay in names. The name drops the extension ("Strings.instruments",
    // "r.zrk") and is empty for the root.
    for (const auto& c : cases)
    {
        const auto folder = instrument_menu::folderOf(c.path);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(instrument_menu::subMenuName(folder), c.subMenu) << c.path;
    }
}

} // namespace
