/*
 * Checks operator input without touching the device, and throws EInputError with the text to show.
 * A serial number is first taken out of a scanned line by the splitter and then validated as
 * digits. The place page's fields are checked one after another, and the first failure ends the
 * check.
 */
#include "untRegChecks.h"

#include "RNMUtil.h"

#include <vector>

namespace {

// The cast keeps bytes from 128 up, such as those of Cyrillic letters in UTF-8, from comparing as
// negative and passing for blanks. A zero byte is not a blank here, though TrimText strips it.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' ' && c != '\0'; }

std::string Missing(const std::string& field) { return "Введите значение \"" + field + "\"!"; }

// The items of a delimited text as a string list splits them: the delimiter and any run of
// blanks or control characters separate; a double-quoted item may hold both (a doubled quote
// stands for one).
std::vector<std::string> SplitDelimited(const std::string& text, char delimiter)
{
    std::vector<std::string> items;
    size_t p = 0;
    const size_t n = text.size();
    auto skipBlanks = [&] {
        while (p < n && IsBlank(text[p]))
            ++p;
    };
    skipBlanks();
    // Each pass takes one item, then skips blanks and at most one delimiter. So "a;;b" gives "a",
    // "" and "b", while "x y;z" gives three items because the blank separates too.
    while (p < n) {
        std::string item;
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    // Inside quotes, "" adds one quote and reading goes on; a single quote ends
                    // the item. An unclosed quote runs to the end of the text.
                    if (p + 1 < n && text[p + 1] == '"') {
                        item.push_back('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item.push_back(text[p++]);
            }
        } else {
            const size_t start = p;
            while (p < n && !IsBlank(text[p]) && text[p] != delimiter)
                ++p;
            item = text.substr(start, p - start);
        }
        items.push_back(item);
        skipBlanks();
        if (p < n && text[p] == delimiter) {
            // A delimiter that is the very last character still announces an item: "a;" gives "a"
            // and an empty one.
            if (p + 1 == n)
                items.emplace_back();
            do
                ++p;
            while (p < n && IsBlank(text[p]));
        }
    }
    return items;
}

} // namespace

std::string TrimText(const std::string& text)
{
    size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return text.substr(first, last - first);
}

std::string ExtractSerial(const std::string& text)
{
    const std::vector<std::string> items = SplitDelimited(text, ';');
    // "A;B;123;C" gives "123", while "12 34" has only two items and comes back whole, blank
    // included.
    return items.size() >= 3 ? items[2] : text;
}

bool IsAllZeros(const std::string& text)
{
    for (char c : text)
        if (c != '0')
            return false;
    return true;
}

bool IsValidSerialNumber(const std::string& number)
{
    if (number.empty() || number.size() > 20)
        return false;
    for (char c : number)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::string SerialNumberToWrite(const std::string& text)
{
    const std::string number = ExtractSerial(text);
    // Without ';' the text is the number itself: blanks in it are refused, never cut away.
    const bool scanned = text.find(';') != std::string::npos;
    // The comparison catches blanks that the splitter took as separators: "1 2 3" yields the valid
    // item "3", but it differs from the text and there is no ';', so it is refused.
    if (!IsValidSerialNumber(number) || (!scanned && number != text))
        throw EInputError("Заводской номер должен состоять из цифр (от 1 до 20)");
    return number;
}

bool IsValidEmail(const std::string& email)
{
    const size_t at = email.find('@');
    return at != std::string::npos && at > 0 && at + 1 < email.size();
}

void CheckUserParams(const TUserParamsInput& in, int ffd, const std::function<bool()>& confirmNoPlace)
{
    // Address and place of settlement may both be left out; when just one is given, the check for
    // the other applies.
    const bool bothEmpty = in.Address.empty() && in.PayPlace.empty();
    if (in.User.empty())
        throw EInputError(Missing("Наименование организации"));
    if (in.Operator.empty())
        throw EInputError(Missing("Имя оператора"));
    if (!bothEmpty && in.Address.empty())
        throw EInputError(Missing("Адрес организации"));
    // The question is asked only for ffd above 1 with an address but no place. A missing callback
    // counts as a refusal.
    if (ffd > 1 && !bothEmpty && in.PayPlace.empty() && !(confirmNoPlace && confirmNoPlace()))
        throw EInputError(Missing("Место расчетов"));
    if (in.SenderEmail.empty())
        throw EInputError(Missing("E-mail отправителя"));
    if (!IsValidEmail(in.SenderEmail))
        throw EInputError("Введен некорректный E-mail отправителя");
    // The cashier's INN is optional, so it is validated only when something was typed.
    if (!in.CashierINN.empty() && !CheckINN(in.CashierINN))
        throw EInputError("Введен невалидный \"ИНН кассира\" !");
}

bool FirmwareSupportsFFD12(const std::string& softVersion)
{
    // For "D" the first character is enough; the others must match in full, so "C.31" does not
    // pass.
    return (!softVersion.empty() && softVersion[0] == 'D') || softVersion == "C.3" || softVersion == "E.3" ||
           softVersion == "T.3";
}
