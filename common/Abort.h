#pragma once

#include <exception>

// The silent abort: ends an operation without a message (the message was shown or is not wanted).
class EAbort : public std::exception
{
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};
