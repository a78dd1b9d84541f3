#include "equation/Expression.h"

#include "platform/text/String.h"
#include "platform/text/SysUtils.h"

#include <array>
#include <cstdlib>
#include <ctime>
#include <limits>

Expression::Expression(std::int32_t termsPerSide, std::int32_t range) {
    if (termsPerSide < 1) {
        throw Exception(Format("An equation needs at least one term per side, not %d", termsPerSide));
    }
    if (range < 1) {
        throw Exception(Format("The range of the terms must be at least 1, not %d", range));
    }
    terms = std::make_unique<Term[]>(2 * static_cast<std::size_t>(termsPerSide));
    this->termsPerSide = termsPerSide;
    this->range = range;
    while (!Generate(termsPerSide, range)) {
    }
}

Expression::~Expression() = default;

bool Expression::Generate(std::int32_t termsPerSide, std::int32_t range) {
    if (termsPerSide != this->termsPerSide || range != this->range) {
        throw Exception(
            Format("An equation of %d terms per side and range %d cannot be redrawn with %d and %d",
                   this->termsPerSide, this->range, termsPerSide, range));
    }
    // 64 bits: with ranges far beyond the settings' 100 the sums would overflow 32 bits.
    std::int64_t a = 0; // the x-coefficient of a·x + b = 0
    std::int64_t b = 0;
    Term* left = terms.get();
    Term* right = left + termsPerSide;
    for (std::int32_t i = 0; i < termsPerSide; ++i) {
        RandomTerm(left[i], range);
        (left[i].isNumber ? b : a) += left[i].value;
        RandomTerm(right[i], range);
        (right[i].isNumber ? b : a) -= right[i].value;
    }
    if (a == 0 || b == 0 || b % a != 0) {
        return false; // no single root, the root 0, or a fraction
    }
    const std::int64_t root = -b / a;
    if (root < std::numeric_limits<std::int32_t>::min() || root > std::numeric_limits<std::int32_t>::max()) {
        return false; // only reachable with ranges in the hundreds of millions
    }
    answer = static_cast<std::int32_t>(root);
    return true;
}

void Expression::RandomTerm(Term& term, std::int32_t range) {
    term.isNumber = RandomBelow(2) != 0;
    const std::int32_t magnitude = RandomBelow(range) + 1;
    term.value = RandomBelow(2) != 0 ? magnitude : -magnitude;
}

String Expression::TermText(const Term& term, TermPlace place) {
    const bool positive = term.value > 0;
    const std::int64_t magnitude = positive ? term.value : -static_cast<std::int64_t>(term.value);
    String text;
    if (place == TermPlace::Later) {
        text += positive ? "+ " : "- ";
    } else if (!positive) {
        text += "-";
    }
    if (term.isNumber || magnitude != 1) {
        text += IntToStr(magnitude);
    }
    text += term.isNumber ? " " : "x ";
    return text;
}

String Expression::GetText() const {
    String left;
    String right;
    for (std::int32_t i = 0; i < termsPerSide; ++i) {
        const TermPlace place = i == 0 ? TermPlace::First : TermPlace::Later;
        left += TermText(terms[i], place);
        right += TermText(terms[termsPerSide + i], place);
    }
    return left + "= " + right;
}

std::int32_t Expression::GetAnswer() const {
    return answer;
}

namespace {

// glibc's rand() takes a process-wide lock on every draw, and an equation at 5 terms per side and
// range 100 takes about 900 draws: the lock was nine tenths of its cost. random_r() runs the same
// algorithm on a state we hold, and a 128-byte state is the one rand() uses, so a seed gives the
// same draws. Only the GUI thread draws.
class Generator {
public:
    Generator() { initstate_r(1, state.data(), state.size(), &data); } // rand()'s state before any srand()

    std::int32_t Next() {
        std::int32_t value = 0;
        random_r(&data, &value);
        return value;
    }
    void Seed(unsigned seed) { srandom_r(seed, &data); }

private:
    std::array<char, 128> state{};
    random_data data{}; // initstate_r() needs it zeroed
};

Generator& TheGenerator() {
    static Generator generator;
    return generator;
}

} // namespace

std::int32_t RandomValue() {
    return TheGenerator().Next();
}

void SeedRandom() {
    SeedRandomWith(static_cast<unsigned>(std::time(nullptr)));
}

void SeedRandomWith(unsigned seed) {
    TheGenerator().Seed(seed);
}
