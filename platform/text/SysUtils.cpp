/*
 * Provides number parsing and printing, printf-style formatting and a millisecond clock. StrToInt
 * leaves all judging to one parser and turns its refusal into an exception. The clock functions
 * share one file-wide state, so a held clock stands still for every caller until it is released.
 */
#include "platform/text/SysUtils.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <vector>

// The UTF-8 copy is made now because what() returns a pointer that must stay valid. It reads the
// member, as the parameter has been moved from, and relies on message being declared before utf8.
Exception::Exception(String message)
    : message(std::move(message))
    , utf8(ToUtf8(this->message)) {}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool IsDecimal(char c) {
    return c >= '0' && c <= '9';
}

// The rule written out by hand: library parsers accept tabs, trailing text or other prefixes.
bool ParseWholeNumber(const std::string& text, std::int32_t& value) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') {
        ++i;
    }
    // Zero means no hex prefix, since a real start is at least 1. No sign is looked for before a
    // prefix, so "-$10" fails later at the '$'.
    std::size_t hexStart = 0;
    if (i < n && text[i] == '$') {
        hexStart = i + 1;
    } else if (i < n && (text[i] == 'x' || text[i] == 'X')) {
        hexStart = i + 1;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hexStart = i + 2;
    }
    if (hexStart != 0) {
        const std::size_t digits = n - hexStart;
        // Eight digits fill 32 bits exactly, so the shift below loses none; a bare prefix is
        // refused.
        if (digits < 1 || digits > 8) {
            return false;
        }
        std::uint32_t pattern = 0;
        for (std::size_t k = hexStart; k < n; ++k) {
            const int digit = HexDigit(text[k]);
            if (digit < 0) {
                return false;
            }
            pattern = (pattern << 4) | static_cast<std::uint32_t>(digit);
        }
        value = static_cast<std::int32_t>(pattern);
        return true;
    }
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Refuses empty text, spaces alone and a lone sign.
    if (i == n) {
        return false;
    }
    std::int64_t magnitude = 0;
    for (; i < n; ++i) {
        if (!IsDecimal(text[i])) {
            return false;
        }
        magnitude = magnitude * 10 + (text[i] - '0');
        // Checked at each digit, so the 64-bit value cannot overflow however long the text. The
        // limit lets 2147483648 through for the negative case; without a minus it is refused
        // below.
        if (magnitude > 2147483648LL) {
            return false;
        }
    }
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT32_MAX) {
        return false;
    }
    value = static_cast<std::int32_t>(signedValue);
    return true;
}

} // namespace

std::int32_t StrToInt(const String& text) {
    std::int32_t value = 0;
    if (!ParseWholeNumber(text.Bytes(), value)) {
        // Joined, not formatted: "%s" would cut the text at its first NUL byte.
        throw EConvertError(String("'") + text + String("' is not a valid integer value"));
    }
    return value;
}

String IntToStr(std::int64_t value) {
    return String(std::to_string(value));
}

String Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // Measuring uses up an argument list, so it gets the copy and the real pass keeps args.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string bytes(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) {
        // The extra byte is for the closing NUL, which lands on the string's own terminator.
        std::vsnprintf(bytes.data(), bytes.size() + 1, format, args);
    }
    va_end(args);
    return String::FromCp1251(std::move(bytes));
}

namespace {

struct HeldTicks {
    bool held = false;
    std::uint32_t count = 0;
};

HeldTicks heldTicks;

std::uint32_t RealTickCount() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // Keeps the low 32 bits; unsigned differences survive the wrap: 0x10 - 0xFFFFFFF0 is 32.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

} // namespace

std::uint32_t GetTickCount() {
    return heldTicks.held ? heldTicks.count : RealTickCount();
}

// Holding again keeps the count reached, so AdvanceTickCount can call this every time.
void HoldTickCount() {
    if (!heldTicks.held) {
        heldTicks.count = RealTickCount();
        heldTicks.held = true;
    }
}

void AdvanceTickCount(std::uint32_t milliseconds) {
    HoldTickCount();
    heldTicks.count += milliseconds;
}

// The next reading may be lower than the last held one if the count was advanced past real time.
void ReleaseTickCount() {
    heldTicks.held = false;
}
