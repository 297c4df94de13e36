#include "engine/MInstrumentParams.h"

#include <gtest/gtest.h>

#include <type_traits>

// The layout itself is checked field by field at compile time; what matters at run time is that the
// block is plain data that can be copied whole.
TEST(InstrumentParams, IsPlainDataOfTheStoredSize)
{
    static_assert(std::is_trivially_copyable_v<MInstrumentParams>);
    static_assert(std::is_standard_layout_v<MInstrumentParams>);
    EXPECT_EQ(sizeof(MInstrumentParams), 592u);
}
