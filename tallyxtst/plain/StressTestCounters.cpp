/*
 * Turns the raw counters of a connection test into rates and makes random Cyrillic lines to print,
 * with no state beyond the generator passed in.
 */
#include "StressTestCounters.h"

TConnectionRates ComputeRates(int64_t repCount, int64_t errCount, uint32_t elapsedMs)
{
    TConnectionRates rates;
    if (elapsedMs == 0)
        return rates;
    rates.Valid = true;
    // Multiplying first keeps precision: 3 requests in 2000 ms give 3000 / 2000 = 1, not 0.
    rates.Speed = repCount * 1000 / static_cast<int64_t>(elapsedMs);
    rates.ErrRate = repCount > 0 ? static_cast<double>(errCount) * 100.0 / static_cast<double>(repCount) : 0.0;
    return rates;
}

int64_t CommandTimeMs(uint32_t elapsedMs, int64_t repCount)
{
    return repCount > 0 ? static_cast<int64_t>(elapsedMs) / repCount : 0;
}

std::string RandomTestLine(std::mt19937& generator)
{
    std::uniform_int_distribution<int> length(0, 39);
    std::uniform_int_distribution<int> letter(0, 211 - 192);
    std::string text;
    for (int i = length(generator); i > 0; --i) {
        const char32_t c = U'\u0410' + static_cast<char32_t>(letter(generator)); // 8-bit 192 is А
        // U+0410 to U+0423 take two bytes each, so 39 characters make 78 bytes.
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    return text;
}
