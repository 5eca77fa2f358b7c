#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

// The value of a driver property as the control hands it over: empty, Boolean, integer,
// floating point (dates are days since 1899-12-30) or text (UTF-8).
class TVariant
{
public:
    TVariant() = default;
    TVariant(bool v) : FValue(v) {}
    TVariant(int v) : FValue(static_cast<int64_t>(v)) {}
    TVariant(int64_t v) : FValue(v) {}
    TVariant(double v) : FValue(v) {}
    TVariant(const char* v) : FValue(std::string(v)) {}
    TVariant(std::string v) : FValue(std::move(v)) {}

    bool isEmpty() const { return std::holds_alternative<std::monostate>(FValue); }
    bool isBool() const { return std::holds_alternative<bool>(FValue); }
    bool isInt() const { return std::holds_alternative<int64_t>(FValue); }
    bool isDouble() const { return std::holds_alternative<double>(FValue); }
    bool isString() const { return std::holds_alternative<std::string>(FValue); }

    // Conversions as a variant converts: numbers from text raise EVariantConvert when the text
    // is not a number; empty converts to 0, "" and false.
    int64_t toInt64() const;
    int toInt() const { return static_cast<int>(toInt64()); }
    double toDouble() const;
    bool toBool() const;
    std::string toString() const;

    bool operator==(const TVariant& other) const = default;

private:
    std::variant<std::monostate, bool, int64_t, double, std::string> FValue;
};

class EVariantConvert : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
