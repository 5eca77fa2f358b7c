/*
 * Picks the port and list index to use, keeping the present one where possible.
 */
#include "ConnectionValues.h"

#include "StringUtils.h"

uint16_t TcpPortToSend(int code, int currentPort)
{
    // The range test guards the cast: 65537 would become 1.
    if (currentPort >= 0 && currentPort <= 0xFFFF && code == EncodeTCPPort(static_cast<uint16_t>(currentPort)))
        return static_cast<uint16_t>(currentPort);
    return DecodeTCPPort(static_cast<uint8_t>(code));
}

int IndexInRange(int index, int count, int keep) { return index >= 0 && index < count ? index : keep; }
