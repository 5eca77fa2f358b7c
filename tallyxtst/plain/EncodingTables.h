#pragma once

#include <string>
#include <vector>

// Test tables of the code-page page, as UTF-8 memo lines.

// 16 lines: "0x%.2x " and the 16 characters with the codes i*16 .. i*16+15. The three codes that
// would break a memo line or end a C string (00, 0A, 0D hex) stand as blanks, so the table keeps
// its 16 lines; every other code is kept as it is.
std::vector<std::string> CodePageLines();
// 12 lines of the Armenian block 0530..058F hex, 8 characters a line after "0x%.4X: ".
std::vector<std::string> ArmenianLines();
// 32 lines: "0x%.2x " and the character references "&#n;" for n = i*8 .. i*8+7, which the driver
// turns into the device's own character codes.
std::vector<std::string> DeviceCodePageLines();

// A line of the unsupported-command scan: the code as two upper-case hex digits.
std::string UnsupportedCommandLine(int code);
// The line that ends the scan at a negative result: "Error: " and its 32-bit pattern in hex.
std::string ScanErrorLine(int result);
// The one-byte command text sent for a code ("%.2x").
std::string CommandCodeText(int code);
