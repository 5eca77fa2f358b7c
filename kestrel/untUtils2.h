#pragma once

// The driver's BaudRate codes 0..9 and the rates they stand for.
class TVmTallyxBaudrate
{
public:
    // 6 (115200) for a rate that is not in the table.
    static int BaudrateToCode(int Baudrate);
    // 115200 for a code that is not in the table.
    static int CodeToBaudrate(int Code);
};
