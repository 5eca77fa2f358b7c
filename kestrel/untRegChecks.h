#pragma once

#include <functional>
#include <stdexcept>
#include <string>

// Checks of what the operator types on the registration pages. Failures raise
// EInputError with the message for the operator.
class EInputError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The text without leading and trailing blanks and control characters.
std::string TrimText(const std::string& text);

// A scanned line "x;y;serial;...": the third item of the text split at ';' (blanks and
// control characters also separate items, double quotes group); the text itself when it has
// fewer than three items.
std::string ExtractSerial(const std::string& text);
// True when every character is '0' (and for the empty text).
bool IsAllZeros(const std::string& text);
// 1 to 20 decimal digits.
bool IsValidSerialNumber(const std::string& number);
// The factory number to write for the typed text; raises EInputError unless it is 1 to 20
// decimal digits taken whole (a number split by blanks is refused, not cut).
std::string SerialNumberToWrite(const std::string& text);

// An e-mail whose first at sign is neither its first nor its last character.
bool IsValidEmail(const std::string& email);

// What the place page's operator typed.
struct TUserParamsInput
{
    std::string User;
    std::string Operator;
    std::string Address;
    std::string PayPlace;
    std::string SenderEmail;
    std::string CashierINN;
};

// The place page's checks in their order; confirmNoPlace asks whether to go on without a
// place of settlement (false: refused). CheckINN's conversion error passes through.
void CheckUserParams(const TUserParamsInput& input, int ffd, const std::function<bool()>& confirmNoPlace);

// Firmware that takes FFD 1.2 without a warning: a version starting with "D", or "C.3",
// "E.3", "T.3".
bool FirmwareSupportsFFD12(const std::string& softVersion);
