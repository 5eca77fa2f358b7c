#pragma once

// Serial line speed codes 0..9 as the driver's BaudRate property uses them.
int IntToBaudRate(int code);
