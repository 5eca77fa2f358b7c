/*
 * Edits part of a device value and leaves its other bits as read.
 */
#include "TableBits.h"

uint32_t MergeBitField(uint32_t readValue, uint32_t mask, uint32_t boxes)
{
    return (readValue & ~mask) | (boxes & mask);
}

int TaxRatePosition(int value)
{
    const int code = value & 0xFF;
    return code >= 1 && code <= kTaxRateCount ? code - 1 : -1;
}

int TaxRateValue(int readValue, int position)
{
    // Value 0x0305 with position 1 becomes 0x0302.
    return static_cast<int>((static_cast<uint32_t>(readValue) & ~0xFFu) | static_cast<uint32_t>(position + 1));
}
