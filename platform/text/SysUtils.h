#pragma once

#include "platform/text/String.h"

#include <cstdint>
#include <exception>

// The base of the program's own exceptions; what() gives the message as UTF-8 for logs and tests.
class Exception : public std::exception {
public:
    explicit Exception(String message);
    const String& Message() const { return message; }
    const char* what() const noexcept override { return utf8.c_str(); }

private:
    String message;
    std::string utf8;
};

// A text that is no whole number.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Reads a whole number: leading spaces (the space only), then either an optional sign and decimal
// digits that fit 32 bits, or "$", "x", "X", "0x" or "0X" and one to eight hex digits (eight give the
// bit pattern, so "$FFFFFFFF" is -1). Nothing may follow. Anything else raises EConvertError with
// "'<text>' is not a valid integer value".
std::int32_t StrToInt(const String& text);

// Decimal, with a leading "-" when negative.
String IntToStr(std::int64_t value);

// printf-style formatting into the program's text; the format and %s arguments are Windows-1251.
String Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Milliseconds on a monotonic clock: it neither follows changes of the system time nor loses what
// passes while the program stalls. It wraps after 49.7 days, so a span is the difference of two
// readings taken in this type.
std::uint32_t GetTickCount();

// The seam tests move time with, as TTimer::Tick() delivers ticks: once held, GetTickCount stands
// still but for what AdvanceTickCount adds; released, it follows the real clock again.
void HoldTickCount();
void AdvanceTickCount(std::uint32_t milliseconds);
void ReleaseTickCount();
