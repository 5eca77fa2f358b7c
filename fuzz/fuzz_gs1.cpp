// libFuzzer target: the GS1 element-string parser and the GTIN cut on arbitrary bytes.
#include "gs1_parser.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so a read past the end trips the sanitizer.
    std::vector<uint8_t> copy(data, data + size);
    TMarkingDesc desc;
    parse_gs1(copy.data(), copy.size(), desc);
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)GetGTIN(text);
    return 0;
}
