/*
 * Turns a speed code into baud by table index; a code outside 0..9 gives 4800.
 */
#include "BaudRates.h"
#include <iterator>

int IntToBaudRate(int code)
{
    static constexpr int kRates[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
    if (code < 0 || code >= static_cast<int>(std::size(kRates)))
        return 4800;
    return kRates[code];
}
