#pragma once

#include <cstdint>
#include <memory>

class String;

// One term of one side of an equation: a constant, or a multiple of x. Its value is never 0.
struct Term {
    bool isNumber = false; // false: value is the coefficient of x
    std::int32_t value = 0;
};

// A side's first term drops the plus sign and writes a minus sign straight before its digits.
enum class TermPlace { First, Later };

// One linear equation in x with a whole, nonzero root. terms holds 2 * termsPerSide entries: the left
// side first, then the right side, each in display order.
class Expression {
public:
    // Draws until an attempt has a whole nonzero root. Throws Exception for termsPerSide < 1 (no attempt
    // could succeed) and for range < 1 (no term could stay within it).
    explicit Expression(std::int32_t termsPerSide, std::int32_t range);
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;
    ~Expression();

    // One attempt: redraws every term into the array and tells whether the root is whole and nonzero.
    // The settings must be the Expression's own, as the array was sized for them.
    bool Generate(std::int32_t termsPerSide, std::int32_t range);
    static void RandomTerm(Term& term, std::int32_t range);
    static String TermText(const Term& term, TermPlace place);
    String GetText() const;
    std::int32_t GetAnswer() const;

    std::unique_ptr<Term[]> terms;
    std::int32_t termsPerSide = 0;
    std::int32_t range = 0;
    std::int32_t answer = 0;
};

// The equations' one generator: the C library's rand() algorithm, so a seed gives the draws
// std::srand would, with a state of its own instead of the library's locked one.

// The next draw, 0 .. 2147483647.
std::int32_t RandomValue();

// The next draw modulo n; 0 without a draw when n is 0. Inline, so that the kind's and the sign's
// RandomBelow(2) take no division: a 32-bit division is most of what a draw costs.
inline std::int32_t RandomBelow(std::int32_t n) {
    // A draw is never negative, so the remainder is 0 .. |n| - 1 for either sign of n.
    return n == 0 ? 0 : RandomValue() % n;
}

// Seeds the generator with the current time in seconds.
void SeedRandom();

// Seeds the generator with a known seed, so that a run can be replayed.
void SeedRandomWith(unsigned seed);
