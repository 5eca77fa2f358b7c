#pragma once

#include <cstdint>

// A bit field of a device table as a page with check boxes edits it: the boxes own the bits of
// mask, every other bit keeps the value last read from the device.
uint32_t MergeBitField(uint32_t readValue, uint32_t mask, uint32_t boxes);

// The twelve VAT rates a tax row of table 6 (field 3) can be mapped to, codes 1 to 12.
inline constexpr int kTaxRateCount = 12;
// The list position of a rate code read from the device (the low byte), or -1 when it names no
// rate (0 or above 12).
int TaxRatePosition(int value);
// The value to write for a list position: the rate code in the low byte, the higher bits kept
// from the value read.
int TaxRateValue(int readValue, int position);
