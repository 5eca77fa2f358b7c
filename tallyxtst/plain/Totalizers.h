#pragma once

#include <cstdint>
#include <string>

// The extended cash registers (4096..4522) that hold counts, not money.
bool IsCountRegister(int number);
// A count register's content (ten-thousandths) as a whole number, halves to even: 12.5000
// gives 12, 13.5000 gives 14.
int64_t CountRegisterValue(int64_t tenThousandths);

// An operation register count as an amount in ten-thousandths (64-bit, no overflow).
inline int64_t OperationRegisterAmount(int count) { return static_cast<int64_t>(count) * 10000; }

// The operation registers joined in pairs into 32-bit totals: the low register holds the low
// 16 bits, the high one the high 16 bits. Which pairs depends on the fiscal storage.
struct TRegisterPair
{
    int low;
    int high;
};
// The pair whose low (or high) register is number, or nullptr.
const TRegisterPair* FindPairByLow(int number, bool capFN);
const TRegisterPair* FindPairByHigh(int number, bool capFN);
// The 32-bit total of a pair from the two registers' values.
uint32_t PairTotal(int lowValue, int highValue);
