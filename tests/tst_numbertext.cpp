/*
 * Checks number and text conversion at its edges: decimal and hexadecimal strings to 32-bit
 * integers and back, the wording of conversion errors, and Unicode text to Windows-1251 bytes and
 * back. Each slot ending in _data fills a table, and Qt Test runs the slot of the same name once
 * per row, fetching columns by the names given there. Text expectations are compared as raw bytes
 * as well as decoded strings, so a wrong encoding can't be hidden by an equally wrong decoding.
 * The byte sweep at the end has no table and loops over the code page itself.
 */
#include "platform/text/String.h"
#include "platform/text/SysUtils.h"

#include <QSet>
#include <QTest>

#include <cstdint>
#include <limits>

namespace {

constexpr int intMax = std::numeric_limits<std::int32_t>::max();
constexpr int intMin = std::numeric_limits<std::int32_t>::min();

// Gives the stored bytes without decoding them, so that a comparison sees the encoding itself. The
// length comes from the std::string and not from a terminator.
QByteArray BytesOf(const String& text) {
    return QByteArray::fromStdString(text.Bytes());
}

} // namespace

class TestNumberText : public QObject {
    Q_OBJECT

private slots:
    void strToInt_data();
    void strToInt();
    void conversionMessage_data();
    void conversionMessage();
    void intToStr_data();
    void intToStr();
    void cp1251_data();
    void cp1251();
    void missingCharacters_data();
    void missingCharacters();
    void everyByteRoundTrips();
};

// Accepted rows come first, then rejected ones. Together they fix the grammar: leading spaces,
// then either an optional sign with decimal digits, or a hex prefix with one to eight digits, and
// nothing after.
void TestNumberText::strToInt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    QTest::newRow("digit") << "7" << true << 7;
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("plus") << "+7" << true << 7;
    QTest::newRow("minus") << "-7" << true << -7;
    QTest::newRow("minus zero") << "-0" << true << 0;
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("leading blanks") << "   42" << true << 42;
    QTest::newRow("blanks then sign") << "  -42" << true << -42;
    QTest::newRow("largest") << "2147483647" << true << intMax;
    QTest::newRow("largest with plus") << "+2147483647" << true << intMax;
    QTest::newRow("smallest") << "-2147483648" << true << intMin;
    QTest::newRow("dollar") << "$10" << true << 16;
    QTest::newRow("x") << "x1F" << true << 31;
    QTest::newRow("X") << "X1f" << true << 31;
    QTest::newRow("0x") << "0x7fffffff" << true << intMax;
    QTest::newRow("0X mixed case") << "0XAbCd" << true << 0xABCD;
    QTest::newRow("hex zero") << "0x0" << true << 0;
    QTest::newRow("blanks then hex") << "  $ff" << true << 255;
    QTest::newRow("eight hex digits") << "$00000001" << true << 1;
    // Eight hex digits are taken as a 32-bit pattern, so the top bit makes the number negative:
    // FFFFFFFF reads as -1 and 80000000 as intMin.
    QTest::newRow("hex -1") << "$FFFFFFFF" << true << -1;
    QTest::newRow("hex smallest") << "$80000000" << true << intMin;

    // From here on valid is false and the value column is only a filler that strToInt() doesn't
    // read.
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blanks only") << "   " << false << 0;
    QTest::newRow("plus alone") << "+" << false << 0;
    QTest::newRow("minus alone") << "-" << false << 0;
    QTest::newRow("two signs") << "+-5" << false << 0;
    QTest::newRow("sign then blank") << "+ 5" << false << 0;
    QTest::newRow("tab is no blank") << "\t5" << false << 0;
    QTest::newRow("no-break space is no blank") << "\u00A05" << false << 0;
    QTest::newRow("trailing blank") << "5 " << false << 0;
    QTest::newRow("blank inside") << "5 5" << false << 0;
    QTest::newRow("trailing letter") << "12a" << false << 0;
    QTest::newRow("decimal point") << "1.0" << false << 0;
    QTest::newRow("exponent") << "1e3" << false << 0;
    // One past each end of the range. 2147483648 is accepted only behind a minus sign, so the
    // limit depends on the sign.
    QTest::newRow("just above largest") << "2147483648" << false << 0;
    QTest::newRow("just below smallest") << "-2147483649" << false << 0;
    // Twenty digits exceed even 64 bits, so a range check made only after summing up in a wider
    // integer would not be enough.
    QTest::newRow("far too long") << "99999999999999999999" << false << 0;
    QTest::newRow("dollar alone") << "$" << false << 0;
    QTest::newRow("0x alone") << "0x" << false << 0;
    QTest::newRow("x alone") << "x" << false << 0;
    QTest::newRow("nine hex digits") << "$123456789" << false << 0;
    // The value would be 1, but the limit counts digits, leading zeros included; the eight-digit
    // $00000001 above is accepted.
    QTest::newRow("nine hex digits, leading zero") << "$000000001" << false << 0;
    // A sign and a hex prefix exclude each other in either order; a negative hex number is written
    // by its bit pattern.
    QTest::newRow("minus before hex") << "-$10" << false << 0;
    QTest::newRow("plus before hex") << "+0x10" << false << 0;
    QTest::newRow("minus after dollar") << "$-10" << false << 0;
    QTest::newRow("blank after dollar") << "$ 10" << false << 0;
    QTest::newRow("no hex digit") << "0x1G" << false << 0;
    QTest::newRow("trailing blank after hex") << "$ff " << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    QTest::newRow("Cyrillic") << "абв" << false << 0;
}

// A valid row must return its value, and an invalid one must throw EConvertError with the input
// quoted in the message.
void TestNumberText::strToInt() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);

    const String input = String::FromQString(text);
    if (valid) {
        try {
            QCOMPARE(StrToInt(input), value);
        } catch (const Exception& e) {
            QFAIL(e.what());
        }
        return;
    }
    try {
        const std::int32_t read = StrToInt(input);
        QFAIL(qPrintable(QString("read as %1").arg(read)));
    } catch (const EConvertError& e) {
        // The message comes back through Windows-1251, so a rejected row may only use characters
        // that code page has; another would return as a question mark and not match.
        QCOMPARE(e.Message().ToQString(), QString("'%1' is not a valid integer value").arg(text));
    }
}

void TestNumberText::conversionMessage_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("letters") << "abc"
                             << "'abc' is not a valid integer value";
    QTest::newRow("Cyrillic") << "пять"
                              << "'пять' is not a valid integer value";
    QTest::newRow("empty") << ""
                           << "'' is not a valid integer value";
    // The input must appear in the message verbatim, its percent signs not taken as directives.
    QTest::newRow("format directives") << "5%s%d"
                                       << "'5%s%d' is not a valid integer value";
}

// The message is the program's text (Windows-1251), what() the same as UTF-8.
void TestNumberText::conversionMessage() {
    QFETCH(QString, text);
    QFETCH(QString, message);

    // Needed before the try block, which would pass without comparing anything if nothing were
    // thrown.
    QVERIFY_THROWS_EXCEPTION(EConvertError, StrToInt(String::FromQString(text)));
    try {
        StrToInt(String::FromQString(text));
    } catch (const Exception& e) {
        QCOMPARE(BytesOf(e.Message()), BytesOf(String::FromQString(message)));
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
}

void TestNumberText::intToStr_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0 << "0";
    QTest::newRow("negative") << -5 << "-5";
    QTest::newRow("positive") << 120 << "120";
    QTest::newRow("largest") << intMax << "2147483647";
    // The magnitude 2147483648 doesn't fit in 32 bits, so negating the value before writing its
    // digits would overflow.
    QTest::newRow("smallest") << intMin << "-2147483648";
}

void TestNumberText::intToStr() {
    QFETCH(int, value);
    QFETCH(QString, text);

    QCOMPARE(IntToStr(value).ToQString(), text);
    QCOMPARE(StrToInt(IntToStr(value)), value);
}

void TestNumberText::cp1251_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("Верно") << "Верно" << QByteArray("\xC2\xE5\xF0\xED\xEE");
    QTest::newRow("А Я а я") << "А Я а я" << QByteArray("\xC0 \xDF \xE0 \xFF");
    QTest::newRow("Ё ё") << "Ёё" << QByteArray("\xA8\xB8");
    QTest::newRow("euro") << "€" << QByteArray("\x88");
    // The space ends the hex escape; written directly after B9, the 5 would be read as part of it.
    QTest::newRow("numero") << "№ 5" << QByteArray("\xB9 5");
    QTest::newRow("ASCII") << "x = 5" << QByteArray("x = 5");
}

// Encodes the same text from UTF-8 and from a QString, expecting identical bytes, then decodes
// those bytes back to the text.
void TestNumberText::cp1251() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    const QByteArray utf8 = text.toUtf8();
    QCOMPARE(BytesOf(String(std::string_view(utf8.constData(), std::size_t(utf8.size())))), bytes);
    QCOMPARE(BytesOf(String::FromQString(text)), bytes);
    QCOMPARE(String::FromCp1251(bytes.toStdString()).ToQString(), text);
}

void TestNumberText::missingCharacters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("omega") << "Ω" << QByteArray("?");
    QTest::newRow("Chinese") << "中" << QByteArray("?");
    QTest::newRow("between letters") << "a中b" << QByteArray("a?b");
    // Two UTF-16 units and four UTF-8 bytes, yet one question mark: the replacement is counted per
    // character.
    QTest::newRow("outside the BMP") << "😀" << QByteArray("?");
    QTest::newRow("mixed") << "Да, 世界" << QByteArray("\xC4\xE0, ??");
}

// Both ways in must replace alike. There is no way back to check, since a question mark doesn't
// tell what it replaced.
void TestNumberText::missingCharacters() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    QCOMPARE(BytesOf(String::FromQString(text)), bytes);
    QCOMPARE(BytesOf(String(text.toUtf8().constData())), bytes);
}

// Each byte Windows-1251 assigns maps to its own character and back.
void TestNumberText::everyByteRoundTrips() {
    QSet<QChar> characters;
    for (int byte = 1; byte < 256; ++byte) {
        if (byte == 0x98) {
            continue; // the one unassigned byte
        }
        const std::string bytes(1, char(byte));
        const QString text = String::FromCp1251(bytes).ToQString();
        // Must hold before text[0] is read below; a failed comparison leaves the slot.
        QCOMPARE(text.size(), 1);
        // Catches two bytes decoding to one character, which names the repeated byte here instead
        // of failing later on the way back.
        QVERIFY2(!characters.contains(text[0]), qPrintable(QString("byte %1 repeats a character").arg(byte)));
        characters.insert(text[0]);
        QCOMPARE(BytesOf(String::FromQString(text)), QByteArray::fromStdString(bytes));
    }
}

// Runs the slots without creating an application object, so tests added here can't rely on one or
// on its event loop.
QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
