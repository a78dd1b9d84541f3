// libFuzzer target: StrToInt against a reference reading of the number-text rule written here on its own,
// a small pattern matcher plus std::from_chars, so that a misreading shared with SysUtils.cpp is unlikely.
// Any disagreement, a wrong message or an unexpected exception prints a reproducer and aborts.
//
// CTest runs it for 30 s (test fuzz_numbertext). For a longer run by hand, from the build folder:
//   mkdir -p fuzz-work
//   tests/fuzz/fuzz_numbertext -dict=../tests/fuzz/numbertext.dict -max_total_time=600 \
//       -print_final_stats=1 fuzz-work ../tests/fuzz/corpus
// (the first folder receives new inputs, so the committed corpus stays as it is). To fold the finds back
// into the committed corpus, keeping it minimal:
//   tests/fuzz/fuzz_numbertext -merge=1 ../tests/fuzz/corpus fuzz-work
// A crash file (crash-<hash>) replays with: tests/fuzz/fuzz_numbertext crash-<hash>

#include "platform/text/String.h"
#include "platform/text/SysUtils.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max();

// One piece of a pattern: between min and max characters, each one of `set`.
struct Piece {
    std::string_view set;
    std::size_t min = 1;
    std::size_t max = 1;
    int capture = -1; // index of the capture slot that receives the matched characters, -1 for none
};

using Pattern = std::vector<Piece>;
using Captures = std::vector<std::string_view>;

constexpr std::string_view blank = " ";
constexpr std::string_view decimalDigits = "0123456789";
constexpr std::string_view hexDigits = "0123456789abcdefABCDEF";

enum class Kind { Decimal, Hex };

struct Alternative {
    Kind kind;
    Pattern pattern;
};

// Captures: slot 0 the sign (decimal only), slot 1 the digits.
const std::vector<Alternative>& Alternatives() {
    static const std::vector<Alternative> alternatives = {
        {Kind::Decimal, {{blank, 0, unbounded}, {"+-", 0, 1, 0}, {decimalDigits, 1, unbounded, 1}}},
        {Kind::Hex, {{blank, 0, unbounded}, {"$xX", 1, 1}, {hexDigits, 1, 8, 1}}},
        {Kind::Hex, {{blank, 0, unbounded}, {"0", 1, 1}, {"xX", 1, 1}, {hexDigits, 1, 8, 1}}},
    };
    return alternatives;
}

// Whole-text match with backtracking, greedy within each piece.
bool Match(const Pattern& pattern, std::size_t piece, std::string_view text, std::size_t pos,
           Captures& captures) {
    if (piece == pattern.size()) {
        return pos == text.size();
    }
    const Piece& p = pattern[piece];
    std::size_t run = 0;
    while (run < p.max && pos + run < text.size() && p.set.find(text[pos + run]) != std::string_view::npos) {
        ++run;
    }
    for (std::size_t count = run + 1; count-- > p.min;) {
        if (Match(pattern, piece + 1, text, pos + count, captures)) {
            if (p.capture >= 0) {
                captures[static_cast<std::size_t>(p.capture)] = text.substr(pos, count);
            }
            return true;
        }
    }
    return false;
}

// The bytes as a C string literal, so a failure can be pasted into a test.
std::string Escaped(std::string_view bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char octal[5]; // octal, unlike \x, stops after three digits
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        }
    }
    return out + "\"";
}

[[noreturn]] void Fail(std::string_view text, const std::string& what) {
    std::fprintf(stderr, "number-text mismatch for input %s (%zu bytes): %s\n", Escaped(text).c_str(),
                 text.size(), what.c_str());
    std::abort();
}

// The reference reading: the value, or nothing when the text is no number.
std::optional<std::int32_t> Reference(std::string_view text) {
    std::optional<std::int32_t> result;
    int matches = 0;
    for (const Alternative& alternative : Alternatives()) {
        Captures captures(2);
        if (!Match(alternative.pattern, 0, text, 0, captures)) {
            continue;
        }
        ++matches;
        const std::string_view digits = captures[1];
        if (alternative.kind == Kind::Hex) {
            std::uint32_t pattern = 0;
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pattern, 16);
            if (ec != std::errc() || end != digits.data() + digits.size()) {
                Fail(text, "reference: hex digits did not convert");
            }
            result = static_cast<std::int32_t>(pattern); // two's complement: 0xFFFFFFFF is -1
        } else {
            // from_chars takes a "-" but no "+"; it reports a value outside 32 bits as out of range.
            std::string signedDigits = captures[0] == "-" ? "-" : "";
            signedDigits.append(digits);
            std::int32_t value = 0;
            const char* last = signedDigits.data() + signedDigits.size();
            const auto [end, ec] = std::from_chars(signedDigits.data(), last, value, 10);
            if (ec == std::errc() && end == last) {
                result = value;
            } else if (ec != std::errc::result_out_of_range) {
                Fail(text, "reference: decimal digits did not convert");
            }
        }
    }
    if (matches > 1) {
        Fail(text, "reference: the text matches more than one form");
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> expected = Reference(bytes);
    const String text = String::FromCp1251(bytes);
    try {
        const std::int32_t value = StrToInt(text);
        if (!expected) {
            Fail(bytes, "StrToInt gave " + std::to_string(value) + ", expected EConvertError");
        }
        if (value != *expected) {
            Fail(bytes, "StrToInt gave " + std::to_string(value) + ", expected " + std::to_string(*expected));
        }
    } catch (const EConvertError& error) {
        if (expected) {
            Fail(bytes, "StrToInt raised EConvertError, expected " + std::to_string(*expected));
        }
        const std::string message = "'" + bytes + "' is not a valid integer value";
        if (error.Message().Bytes() != message) {
            Fail(bytes,
                 "wrong message " + Escaped(error.Message().Bytes()) + ", expected " + Escaped(message));
        }
    } catch (const std::exception& error) {
        Fail(bytes, std::string("unexpected exception: ") + error.what());
    } catch (...) {
        Fail(bytes, "unexpected exception of unknown type");
    }
    return 0;
}
