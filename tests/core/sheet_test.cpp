#include "core/sheet.h"

#include <gtest/gtest.h>

TEST(ColumnName, NamesSingleAndDoubleLetters) {
    EXPECT_EQ(ColumnName(1), "A");
    EXPECT_EQ(ColumnName(26), "Z");
    EXPECT_EQ(ColumnName(27), "AA");
    EXPECT_EQ(ColumnName(50), "AX");
}
