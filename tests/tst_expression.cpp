/*
 * Checks generated linear equations by working out the expected result a second way and comparing.
 * Draws records what the generator yields from a seed and turns it into terms, SumsOf reduces
 * terms to the a and b that decide acceptance and root, and ReadText parses the shown text back
 * into terms. Describe turns both sides of a comparison into one string, so a mismatch shows the
 * terms themselves. The generator's state is shared between the tests and the code they call, so a
 * test that compares draws must seed first and count what is consumed afterwards.
 */
#include "equation/Expression.h"
#include "platform/text/String.h"
#include "platform/text/SysUtils.h"

#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Both totals are 64-bit, so adding up many int terms does not overflow.
struct Sums {
    std::int64_t a = 0; // a·x + b = 0
    std::int64_t b = 0;
};

// Moves the right side over to the left, which is why its terms are subtracted. For 5 - x - 7 = 2x
// + 4 - 3, a is -1 - 2 = -3 and b is 5 - 7 - 4 + 3 = -3, so the root -b / a is -1.
Sums SumsOf(const Term* left, const Term* right, int n) {
    Sums sums;
    for (int i = 0; i < n; ++i) {
        (left[i].isNumber ? sums.b : sums.a) += left[i].value;
        (right[i].isNumber ? sums.b : sums.a) -= right[i].value;
    }
    return sums;
}

// Expects 2n terms in one array, the left side first. Unlike the equation's text it writes the
// kind and the signed value of a term in full, so x-1 and n-1 stay distinct and a coefficient of 1
// is visible.
QString Describe(const Term* terms, int n) {
    QStringList left;
    QStringList right;
    for (int i = 0; i < n; ++i) {
        for (auto [side, term] : {std::pair{&left, terms[i]}, std::pair{&right, terms[n + i]}}) {
            side->append(QString(term.isNumber ? "n%1" : "x%1").arg(term.value));
        }
    }
    return left.join(' ') + " = " + right.join(' ');
}

QString Describe(const Expression& e) {
    return Describe(e.terms.get(), e.termsPerSide);
}

// The draws of the generator from a seed, recorded so that a test can say what the engine must make of them.
class Draws {
public:
    // Seeds twice: the first pass records the draws, the second puts the generator back at the
    // start, so that the code under test receives values[0] next.
    explicit Draws(unsigned seed, std::size_t count) {
        SeedRandomWith(seed);
        values.resize(count);
        for (int& value : values) {
            value = RandomValue();
        }
        SeedRandomWith(seed);
    }

    // One term: kind, magnitude, sign, three draws in this order.
    std::optional<Term> NextTerm(int range) {
        // Needs three recorded draws for a whole term. With fewer left it returns nullopt instead
        // of reading past the vector.
        if (next + 3 > values.size()) {
            return std::nullopt;
        }
        const int* draw = &values[next];
        next += 3;
        // The remainder is 0 to range - 1, so adding 1 gives 1 to range and a term is never zero.
        // With range 7, a draw of 20 leaves 6 and gives 7.
        const int magnitude = draw[1] % range + 1;
        // An odd first draw makes a number and an even one an x term; an odd third draw makes the
        // value positive.
        return Term{draw[0] % 2 != 0, draw[2] % 2 != 0 ? magnitude : -magnitude};
    }

    // Also the index of the first draw not yet consumed, where the generator should stand if the
    // code under test drew exactly as much.
    std::size_t Used() const { return next; }
    int At(std::size_t index) const { return values[index]; }

private:
    std::vector<int> values;
    std::size_t next = 0;
};

// Reads a term written without a sign ("7", "x", "3x"): no leading zero and no coefficient 1 may show.
std::optional<Term> ReadBody(const QString& body, bool negative) {
    const bool isX = body.endsWith('x');
    const QString digits = isX ? body.chopped(1) : body;
    // A bare "x" stands for coefficient 1, so it has to be handled before the check that refuses
    // empty digits.
    if (isX && digits.isEmpty()) {
        return Term{false, negative ? -1 : 1};
    }
    if (digits.isEmpty() || digits.startsWith('0') || (isX && digits == "1")) {
        return std::nullopt;
    }
    // toInt() would accept a sign of its own, so without this check a doubled minus such as "--7"
    // would pass as a term.
    for (QChar c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    const int magnitude = digits.toInt();
    return Term{!isX, negative ? -magnitude : magnitude};
}

// Reads one side back: the first term carries a minus sign glued on or none, later terms a sign word.
std::optional<std::vector<Term>> ReadSide(const QStringList& words) {
    std::vector<Term> side;
    for (qsizetype i = 0; i < words.size();) {
        std::optional<Term> term;
        // Only the first word may hold its own minus, as in "-3x". Later terms take two words,
        // such as "-" and "3x", hence the step of 2.
        if (i == 0) {
            const bool negative = words[0].startsWith('-');
            term = ReadBody(negative ? words[0].mid(1) : words[0], negative);
            i += 1;
        } else if (i + 1 < words.size() && (words[i] == "+" || words[i] == "-")) {
            term = ReadBody(words[i + 1], words[i] == "-");
            i += 2;
        }
        // Reached empty when the body is malformed, or when a later term lacks its sign word or
        // body. In the second case i has not moved, so returning here is also what ends the loop.
        if (!term) {
            return std::nullopt;
        }
        side.push_back(*term);
    }
    return side;
}

// The terms an equation text shows, left side then right side, or nullopt when the text breaks its form.
std::optional<std::vector<Term>> ReadText(const QString& text) {
    // Every term's text ends in a space, so the equation must too. A double space is refused
    // because split() would turn it into an empty word.
    if (!text.endsWith(' ') || text.contains("  ")) {
        return std::nullopt;
    }
    const QStringList words = text.chopped(1).split(' ');
    if (words.count("=") != 1) {
        return std::nullopt;
    }
    const qsizetype equals = words.indexOf("=");
    auto left = ReadSide(words.mid(0, equals));
    auto right = ReadSide(words.mid(equals + 1));
    // Equal sides are required because the caller finds the start of the right side at half the
    // returned vector.
    if (!left || !right || left->size() != right->size()) {
        return std::nullopt;
    }
    left->insert(left->end(), right->begin(), right->end());
    return left;
}

} // namespace

class TestExpression : public QObject {
    Q_OBJECT

private slots:
    void workedExamples_data();
    void workedExamples();
    void termText_data();
    void termText();
    void constructorKeepsFirstAcceptedAttempt_data();
    void constructorKeepsFirstAcceptedAttempt();
    void acceptedEquations_data();
    void acceptedEquations();
    void refusesSettings_data();
    void refusesSettings();
    void generateRefusesOtherSettings();
    void randomBelow_data();
    void randomBelow();
    void randomBelowZeroDrawsNothing();
    void seedRandomUsesSeconds();
    void drawsAreTheCLibrarys_data();
    void drawsAreTheCLibrarys();
};

// Each seed and skip put the generator where the next attempt draws the row's terms; the terms column
// checks that, then the row checks text and verdict.
void TestExpression::workedExamples_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("range");
    QTest::addColumn<uint>("seed");
    QTest::addColumn<int>("skip");
    QTest::addColumn<QString>("terms");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("answer");

    QTest::newRow("three per side") << 3 << 7 << 51420u << 474 << "n5 x-1 n-7 = x2 n4 n-3"
                                    << "5 - x - 7 = 2x + 4 - 3 " << true << -1;
    QTest::newRow("coefficients 1 and -1") << 2 << 12 << 138u << 1838 << "x-1 n12 = x1 n-4"
                                           << "-x + 12 = x - 4 " << true << 8;
    QTest::newRow("x on the left") << 1 << 6 << 1u << 113 << "x3 = n-6"
                                   << "3x = -6 " << true << -2;
    QTest::newRow("x on the right") << 1 << 6 << 1u << 159 << "n-6 = x3"
                                    << "-6 = 3x " << true << -2;
    // Here a is 2 - 1 = 1 and b is 3 - 3 = 0, so the root would be 0, which is not accepted.
    QTest::newRow("B = 0") << 2 << 5 << 129u << 2908 << "x2 n3 = x1 n3"
                           << "2x + 3 = x + 3 " << false << 0;
    // Here a is 3 and b is -5, and the remainder of -5 by 3 is -2, so the root is not whole.
    QTest::newRow("root not whole") << 1 << 5 << 1u << 487 << "x3 = n5"
                                    << "3x = 5 " << false << 0;
    // The x terms cancel, leaving a at 0 and nothing to divide by.
    QTest::newRow("A = 0") << 1 << 5 << 1u << 136 << "x4 = x4"
                           << "4x = 4x " << false << 0;
}

void TestExpression::workedExamples() {
    QFETCH(int, n);
    QFETCH(int, range);
    QFETCH(uint, seed);
    QFETCH(int, skip);
    QFETCH(QString, terms);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(int, answer);

    // The constructor draws from the generator as well, so seeding and skipping must come after
    // it.
    Expression e(n, range);
    SeedRandomWith(seed);
    for (int i = 0; i < skip; ++i) {
        RandomValue();
    }
    const bool result = e.Generate(n, range);

    // Terms and text are compared for refused rows too, because a refused attempt stays in the
    // object. The answer is compared only after acceptance.
    QCOMPARE(Describe(e), terms);
    QCOMPARE(e.GetText().ToQString(), text);
    QCOMPARE(result, accepted);
    if (accepted) {
        QCOMPARE(e.GetAnswer(), answer);
    }
}

void TestExpression::termText_data() {
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("first");
    QTest::addColumn<QString>("text");

    // A first term has its minus glued on and shows no plus, while a later one has its sign as a
    // separate word. The 1 is dropped only as a coefficient: the number 1 keeps it, and so do 10x,
    // 11x and 15x.
    QTest::newRow("number 7 first") << true << 7 << true << "7 ";
    QTest::newRow("number 7 later") << true << 7 << false << "+ 7 ";
    QTest::newRow("number -7 first") << true << -7 << true << "-7 ";
    QTest::newRow("number -7 later") << true << -7 << false << "- 7 ";
    QTest::newRow("number 1 first") << true << 1 << true << "1 ";
    QTest::newRow("number -1 later") << true << -1 << false << "- 1 ";
    QTest::newRow("number 100 first") << true << 100 << true << "100 ";
    QTest::newRow("number 100 later") << true << 100 << false << "+ 100 ";
    QTest::newRow("x 1 first") << false << 1 << true << "x ";
    QTest::newRow("x 1 later") << false << 1 << false << "+ x ";
    QTest::newRow("x -1 first") << false << -1 << true << "-x ";
    QTest::newRow("x -1 later") << false << -1 << false << "- x ";
    QTest::newRow("x 3 first") << false << 3 << true << "3x ";
    QTest::newRow("x 3 later") << false << 3 << false << "+ 3x ";
    QTest::newRow("x -3 first") << false << -3 << true << "-3x ";
    QTest::newRow("x -3 later") << false << -3 << false << "- 3x ";
    QTest::newRow("x 10 first") << false << 10 << true << "10x ";
    QTest::newRow("x 11 later") << false << 11 << false << "+ 11x ";
    QTest::newRow("x -15 later") << false << -15 << false << "- 15x ";
    QTest::newRow("x -100 first") << false << -100 << true << "-100x ";
}

void TestExpression::termText() {
    QFETCH(bool, isNumber);
    QFETCH(int, value);
    QFETCH(bool, first);
    QFETCH(QString, text);

    const Term term{isNumber, value};
    QCOMPARE(Expression::TermText(term, first ? TermPlace::First : TermPlace::Later).ToQString(), text);
}

void TestExpression::constructorKeepsFirstAcceptedAttempt_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("range");
    QTest::addColumn<uint>("seed");

    for (int n = 1; n <= 5; ++n) {
        for (int range : {1, 5, 15, 100}) {
            // The ranges stay below 7919, so no two rows share a seed.
            QTest::addRow("n%d range %d", n, range) << n << range << uint(7919 * n + range);
        }
    }
}

// Several expressions in a row from one seed: each must be the first accepted attempt in the draws,
// made of exactly 6n draws per attempt, continuing where the previous attempt stopped.
void TestExpression::constructorKeepsFirstAcceptedAttempt() {
    QFETCH(int, n);
    QFETCH(int, range);
    QFETCH(uint, seed);

    constexpr int expressions = 50;
    // Six draws per index, three for the left term and three for the right, with room for 20000
    // attempts shared by all the expressions of a row.
    Draws draws(seed, 6 * static_cast<std::size_t>(n) * 20000);
    int refused = 0;
    for (int k = 0; k < expressions; ++k) {
        std::vector<Term> terms(2 * static_cast<std::size_t>(n));
        Sums sums;
        for (;;) {
            // Draws alternate between the sides while storage does not: for n = 2 the order drawn
            // is terms 0, 2, 1, 3.
            for (int i = 0; i < n; ++i) {
                auto left = draws.NextTerm(range);
                auto right = draws.NextTerm(range);
                QVERIFY2(left && right, "the recorded draws ran out");
                terms[i] = *left;
                terms[n + i] = *right;
            }
            sums = SumsOf(terms.data(), terms.data() + n, n);
            // The test of a has to come first, since it keeps the remainder from dividing by zero.
            if (sums.a != 0 && sums.b != 0 && sums.b % sums.a == 0) {
                break;
            }
            ++refused;
        }

        // NextTerm() only reads the recording, so the generator still stands where the previous
        // expression left it.
        Expression e(n, range);
        QCOMPARE(Describe(e), Describe(terms.data(), n));
        QCOMPARE(e.GetAnswer(), -sums.b / sums.a);
    }
    // Catches an extra draw made after the last accepted attempt, which no later expression would
    // reveal.
    QCOMPARE(RandomValue(), draws.At(draws.Used()));
    QVERIFY2(refused > 0, "no attempt was refused, so redrawing went untested");
}

void TestExpression::acceptedEquations_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("range");

    for (int n = 1; n <= 5; ++n) {
        for (int range : {1, 5, 6, 15, 37, 64, 99, 100}) {
            QTest::addRow("n%d range %d", n, range) << n << range;
        }
    }
}

void TestExpression::acceptedEquations() {
    QFETCH(int, n);
    QFETCH(int, range);

    SeedRandomWith(unsigned(1000 * n + range));
    // Both start outside the permitted magnitudes, so the first term replaces them.
    int smallest = range + 1;
    int largest = 0;
    bool seen[2][2] = {};       // [isNumber][value > 0]
    bool sideStarts[2][2] = {}; // [right side][starts with a number]
    for (int k = 0; k < 1000; ++k) {
        const Expression e(n, range);
        const Term* left = e.terms.get();
        const Term* right = left + n;
        const Sums sums = SumsOf(left, right, n);
        const QString text = e.GetText().ToQString();
        // Owns the bytes that the pointer below refers to, so it must live until the last check of
        // this pass.
        const QByteArray where = (text + "| " + Describe(e)).toUtf8();
        const char* at = where.constData();

        QVERIFY2(sums.a != 0, at);
        QVERIFY2(sums.b != 0, at);
        // Substitutes the answer into the equation, so the check needs no division or rounding.
        QVERIFY2(sums.a * e.GetAnswer() + sums.b == 0, at);
        QVERIFY2(e.GetAnswer() != 0, at);
        // A nonzero a needs at least one x term, leaving at most 2n - 1 numbers, and dividing by a
        // whole a cannot enlarge their sum. For n = 3 and range 7 the limit is 35.
        QVERIFY2(std::abs(e.GetAnswer()) <= (2 * n - 1) * range, at);
        for (int i = 0; i < 2 * n; ++i) {
            const Term& term = e.terms[i];
            QVERIFY2(term.value != 0 && std::abs(term.value) <= range, at);
            smallest = std::min(smallest, std::abs(term.value));
            largest = std::max(largest, std::abs(term.value));
            seen[term.isNumber][term.value > 0] = true;
        }
        sideStarts[0][left[0].isNumber] = true;
        sideStarts[1][right[0].isNumber] = true;

        const auto shown = ReadText(text);
        QVERIFY2(shown, ("malformed text: " + where).constData());
        QCOMPARE(Describe(shown->data(), int(shown->size() / 2)), Describe(e));
    }
    // The checks above would also pass for a generator stuck on a few values. These require both
    // extreme magnitudes, both signs of each kind, and both kinds at the start of each side.
    QCOMPARE(smallest, 1);
    QCOMPARE(largest, range);
    for (auto& kind : seen) {
        QVERIFY(kind[0] && kind[1]);
    }
    for (auto& side : sideStarts) {
        QVERIFY(side[0] && side[1]);
    }
}

void TestExpression::refusesSettings_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("range");

    QTest::newRow("no terms") << 0 << 15;
    QTest::newRow("negative terms") << -1 << 15;
    // Doubling or negating this value overflows an int, so it probes whether the refusal relies on
    // such arithmetic.
    QTest::newRow("smallest int terms") << std::numeric_limits<int>::min() << 15;
    QTest::newRow("range 0") << 3 << 0;
    QTest::newRow("negative range") << 3 << -5;
    QTest::newRow("both 0") << 0 << 0;
}

void TestExpression::refusesSettings() {
    QFETCH(int, n);
    QFETCH(int, range);

    QVERIFY_THROWS_EXCEPTION(Exception, [[maybe_unused]] Expression e(n, range));
}

// The array is sized for the Expression's own settings; a redraw with others would write past it.
void TestExpression::generateRefusesOtherSettings() {
    Expression e(2, 15);
    const QString before = e.GetText().ToQString();
    QVERIFY_THROWS_EXCEPTION(Exception, e.Generate(3, 15));
    // The range does not affect the array's size, yet a different one is refused as well.
    QVERIFY_THROWS_EXCEPTION(Exception, e.Generate(2, 16));
    // A refused call must leave the equation as it was.
    QCOMPARE(e.GetText().ToQString(), before);
}

void TestExpression::randomBelow_data() {
    QTest::addColumn<int>("n");

    QTest::newRow("1") << 1;
    QTest::newRow("2") << 2;
    QTest::newRow("100") << 100;
    QTest::newRow("largest int") << std::numeric_limits<int>::max();
}

void TestExpression::randomBelow() {
    QFETCH(int, n);

    // Recording ends with a reseed, so call i of RandomBelow() must use draw i, exactly one per
    // call. That holds even for n = 1, where the result is always 0.
    Draws draws(4242, 200);
    for (std::size_t i = 0; i < 200; ++i) {
        const int value = RandomBelow(n);
        QVERIFY(value >= 0 && value < n);
        QCOMPARE(value, draws.At(i) % n);
    }
}

void TestExpression::randomBelowZeroDrawsNothing() {
    Draws draws(99, 1);
    // Zero has no remainder to take, so the result is 0 and the next value drawn must still be the
    // first recorded one.
    QCOMPARE(RandomBelow(0), 0);
    QCOMPARE(RandomValue(), draws.At(0));
}

void TestExpression::seedRandomUsesSeconds() {
    // Retried when the second changes between reading the clock and seeding.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t before = std::time(nullptr);
        SeedRandom();
        const int first = RandomValue();
        // The same second before and after means SeedRandom() saw it too, so seeding with it by
        // hand must repeat the first draw.
        if (std::time(nullptr) == before) {
            SeedRandomWith(unsigned(before));
            QCOMPARE(first, RandomValue());
            return;
        }
    }
    QFAIL("the clock kept changing while seeding");
}

void TestExpression::drawsAreTheCLibrarys_data() {
    QTest::addColumn<uint>("seed");
    QTest::newRow("0") << 0u;
    QTest::newRow("1, rand()'s own start") << 1u;
    QTest::newRow("a second of 2026") << 1798243200u;
    QTest::newRow("the largest") << 4294967295u;
}

// A seed gives the draws std::srand() and std::rand() give, and the C library's generator drawing in
// between changes none of them.
void TestExpression::drawsAreTheCLibrarys() {
    QFETCH(uint, seed);
    std::srand(seed);
    SeedRandomWith(seed);
    for (int i = 0; i < 2000; ++i) {
        const int expected = std::rand();
        QCOMPARE(RandomValue(), expected);
    }
    SeedRandomWith(seed);
    // Disturbs the C library's generator with another seed; for the largest seed the sum wraps to
    // 0. The draw taken next must still be the first one of the original seed.
    std::srand(seed + 1);
    std::rand();
    const int first = RandomValue();
    std::srand(seed);
    QCOMPARE(first, std::rand());
}

QTEST_APPLESS_MAIN(TestExpression)
#include "tst_expression.moc"
