#pragma once

#include <cstdint>
#include <random>
#include <string>

// Rates of the connection test, in 64 bits so that long runs do not overflow.
struct TConnectionRates
{
    int64_t Speed = 0;  // requests per second, truncated
    double ErrRate = 0; // errors per hundred requests
    bool Valid = false; // false while no time has passed (the rates are not computed)
};
TConnectionRates ComputeRates(int64_t repCount, int64_t errCount, uint32_t elapsedMs);
// Milliseconds per request, truncated; 0 while no request was made.
int64_t CommandTimeMs(uint32_t elapsedMs, int64_t repCount);

// A random print line of the receipt test: 0 to 39 characters, each one of the letters with the
// 8-bit codes 192 to 211 (А to У), as UTF-8.
std::string RandomTestLine(std::mt19937& generator);
