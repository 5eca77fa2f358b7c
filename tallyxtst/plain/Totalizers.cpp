/*
 * Sorts out how raw register contents are to be read: which registers hold counts, how such a
 * count is rounded, and which two 16-bit registers form one total. It works on constant tables
 * only and keeps no state.
 */
#include "Totalizers.h"

#include <algorithm>
#include <iterator>

namespace {

// Must stay in ascending order, because IsCountRegister searches it by bisection.
const int kCountRegisters[] = {4228, 4229, 4230, 4243, 4256, 4269, 4282, 4283, 4285, 4287, 4289, 4291, 4292, 4293,
                               4306, 4319, 4332, 4345, 4346, 4348, 4350, 4352, 4354, 4355, 4357, 4359, 4361};

// Register 196 is a low half here but a high half in kPairsNoFN, so capFN must match the device.
const TRegisterPair kPairsFN[] = {{185, 186}, {196, 197}, {198, 199}};
const TRegisterPair kPairsNoFN[] = {{185, 186}, {195, 196}, {197, 198}};

template <typename Pred> const TRegisterPair* findPair(bool capFN, Pred pred)
{
    const TRegisterPair* begin = capFN ? std::begin(kPairsFN) : std::begin(kPairsNoFN);
    const TRegisterPair* end = capFN ? std::end(kPairsFN) : std::end(kPairsNoFN);
    const TRegisterPair* it = std::find_if(begin, end, pred);
    return it == end ? nullptr : it;
}

} // namespace

bool IsCountRegister(int number)
{
    return std::binary_search(std::begin(kCountRegisters), std::end(kCountRegisters), number);
}

int64_t CountRegisterValue(int64_t tenThousandths)
{
    int64_t quotient = tenThousandths / 10000;
    const int64_t rest = tenThousandths % 10000; // same sign as the value
    const int64_t twice = rest < 0 ? -2 * rest : 2 * rest;
    const int64_t step = tenThousandths < 0 ? -1 : 1;
    // -135000 gives quotient -13 and twice 10000; -13 is odd, so the result is -14.
    if (twice > 10000 || (twice == 10000 && quotient % 2 != 0))
        quotient += step;
    return quotient;
}

const TRegisterPair* FindPairByLow(int number, bool capFN)
{
    return findPair(capFN, [number](const TRegisterPair& p) { return p.low == number; });
}

const TRegisterPair* FindPairByHigh(int number, bool capFN)
{
    return findPair(capFN, [number](const TRegisterPair& p) { return p.high == number; });
}

uint32_t PairTotal(int lowValue, int highValue)
{
    // The masks drop sign extension: low -1 and high 1 give 0x1FFFF.
    return ((static_cast<uint32_t>(highValue) & 0xFFFFu) << 16) | (static_cast<uint32_t>(lowValue) & 0xFFFFu);
}
