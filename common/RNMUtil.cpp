/*
 * Computes and checks registration numbers and the check digits of taxpayer numbers. CalcRNM pads
 * the three parts to fixed widths, runs RNMCrc16 over them joined together and appends the result
 * to the order number; CheckRNM repeats this and compares. CheckINN compares the typed check
 * digits with those from INNCheckDigit.
 */
#include "RNMUtil.h"

#include "LangUtils.h"
#include "StringUtils.h"
#include "TextFormat.h"

#include <vector>

namespace {

// Width is counted in characters, while substr needs bytes; offsets[n] is where character n
// starts, so a cut does not split a UTF-8 sequence.
std::string Pad0(const std::string& s, size_t n, PadMode mode = PadMode::Keep)
{
    std::vector<size_t> offsets;
    const size_t len = Utf8CodePoints(s, &offsets).size();
    if (len > n && mode == PadMode::Cut)
        return s.substr(0, offsets[n]);
    return len < n ? std::string(n - len, '0') + s : s;
}

EConvertError BadINNChar(int position)
{
    return EConvertError(
        Format(GetRes("ИНН содержит недопустимый символ в позиции %d (допустимы только цифры)"), {position}));
}

} // namespace

uint16_t RNMCrc16(const std::string& Data)
{
    uint16_t crc = 0xFFFF;
    for (char32_t ch : Utf8CodePoints(Data)) {
        crc ^= static_cast<uint16_t>((ch & 0xFF) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

std::string CalcRNM(const std::string& OrderNumber, const std::string& INN, const std::string& FactoryNumber,
                    PadMode Mode)
{
    const std::string order = Pad0(OrderNumber, 10, Mode);
    const uint16_t crc = RNMCrc16(order + Pad0(INN, 12, Mode) + Pad0(FactoryNumber, 20, Mode));
    // The CRC is at most 65535, five digits, so its six-digit field starts with 0: 4660 becomes
    // "004660".
    return order + Pad0(std::to_string(crc), 6);
}

bool CheckRNM(const std::string& RNM, const std::string& INN, const std::string& FactoryNumber)
{
    std::vector<size_t> offsets;
    const size_t chars = Utf8CodePoints(RNM, &offsets).size();
    const std::string first10 = chars > 10 ? RNM.substr(0, offsets[10]) : RNM;
    // An RNM of 10 characters or fewer fails here, as CalcRNM returns at least 16.
    return CalcRNM(first10, INN, FactoryNumber) == RNM;
}

int INNCheckDigit(int N, const std::string& INN)
{
    static const int kWeights[11] = {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
    if (N < 2 || N > 12)
        throw EConvertError(GetRes("Неверная позиция контрольной цифры ИНН: ") + std::to_string(N));
    const std::u32string digits = Utf8CodePoints(INN);
    if (digits.size() < static_cast<size_t>(N - 1))
        throw EConvertError(Format(GetRes("ИНН короче %d символов"), {N - 1}));
    // The weights are aligned to the end of the table: N = 10 uses the nine from index 2 (2, 4,
    // 10, ...), N = 11 starts at index 1 and N = 12 at index 0.
    const int first = 11 - (N - 1);
    int sum = 0;
    for (int i = 0; i < N - 1; ++i) {
        const char32_t ch = digits[i];
        if (ch < U'0' || ch > U'9')
            throw BadINNChar(i + 1);
        sum += static_cast<int>(ch - U'0') * kWeights[first + i];
    }
    // For 123456789 and N = 10 the sum is 279, and 279 % 11 = 4. A remainder of 10 becomes 0.
    return (sum % 11) % 10;
}

bool CheckINN(const std::string& INN)
{
    const std::u32string digits = Utf8CodePoints(INN);
    auto digitAt = [&](size_t pos) -> int {
        const char32_t ch = digits[pos - 1];
        if (ch < U'0' || ch > U'9')
            throw BadINNChar(static_cast<int>(pos));
        return static_cast<int>(ch - U'0');
    };
    if (digits.size() == 10)
        return INNCheckDigit(10, INN) == digitAt(10);
    if (digits.size() == 12) {
        // Both check digits are computed first, so a letter anywhere raises.
        const int d11 = INNCheckDigit(11, INN), d12 = INNCheckDigit(12, INN);
        const int c11 = digitAt(11), c12 = digitAt(12);
        return d11 == c11 && d12 == c12;
    }
    return false;
}
