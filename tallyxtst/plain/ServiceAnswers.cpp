/*
 * Interprets service answers: the first two bytes are skipped and the rest becomes a number or
 * readable text. The number from OsuSupportValue is meant for OsuSupportValueToString, once the
 * former has returned true.
 */
#include "ServiceAnswers.h"

#include "BinUtils.h"
#include "CodePage.h"
#include "LangUtils.h"

#include <string_view>

bool OsuSupportValue(const std::string& answer, int64_t& value)
{
    if (answer.size() < 3)
        return false;
    const std::string data = answer.substr(2);
    // Eight bytes are the most an int64_t can hold. A single FF gives 255, not -1.
    value = data.size() > 8 ? static_cast<uint8_t>(data[0]) : BinToInt(data, 1, static_cast<int>(data.size()));
    return true;
}

std::string OsuSupportValueToString(int64_t value)
{
    switch (value) {
    case 0: return GetRes("0x00, ФН поддерживает ОСУ, режим ОСУ не активен");
    case 1: return GetRes("0x01, ФН поддерживает ОСУ и ОСУ активна");
    case 255: return GetRes("0xFF, ФН не поддерживает ОСУ");
    default: return std::to_string(value) + GetRes(", Неизвестное значение");
    }
}

std::string BoardFirmwareText(const std::string& answer)
{
    std::string_view data = answer.size() > 2 ? std::string_view(answer).substr(2) : std::string_view();
    // Without the unsigned cast, Cyrillic bytes from 80 hex up would be negative where char is
    // signed and be trimmed as blanks.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!data.empty() && blank(data.front()))
        data.remove_prefix(1);
    while (!data.empty() && blank(data.back()))
        data.remove_suffix(1);
    return Cp1251ToUtf8(std::string(data));
}

bool IsFNCompatibleToFFD12(const std::string& version)
{
    return version.find("fn 1.2") != std::string::npos || version.find("fn_v_1_2") != std::string::npos;
}
