/*
 * Maps rates to driver codes by scanning IntToBaudRate over codes 0 to 9, and back by a
 * range-checked lookup; unknown input falls back to code 6.
 */
#include "untUtils2.h"

#include "BaudRates.h"

namespace {
constexpr int kDefaultCode = 6;
constexpr int kCodeCount = 10;
} // namespace

int TVmTallyxBaudrate::BaudrateToCode(int Baudrate)
{
    for (int code = 0; code < kCodeCount; ++code)
        if (IntToBaudRate(code) == Baudrate)
            return code;
    return kDefaultCode;
}

int TVmTallyxBaudrate::CodeToBaudrate(int Code)
{
    return Code >= 0 && Code < kCodeCount ? IntToBaudRate(Code) : IntToBaudRate(kDefaultCode);
}
