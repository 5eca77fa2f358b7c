/*
 * Checks IntToBaudRate against its ten table codes, 0 to 9, and shows that codes outside them,
 * negative or huge, give 4800.
 */
#include "BaudRates.h"

#include <gtest/gtest.h>

TEST(BaudRates, TableAndOutOfRangeCodes)
{
    const std::pair<int, int> cases[] = {{0, 2400},  {1, 4800},   {2, 9600},      {3, 19200},  {4, 38400},
                                         {5, 57600}, {6, 115200}, {7, 230400},    {8, 460800}, {9, 921600},
                                         {10, 4800}, {-1, 4800},  {1 << 30, 4800}};
    for (auto [code, rate] : cases)
        EXPECT_EQ(IntToBaudRate(code), rate) << "code " << code;
}
