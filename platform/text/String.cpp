/*
 * Converts between Unicode and the Windows-1251 bytes a String holds. Text coming in as UTF-8 or
 * QString is split into whole code points, each giving exactly one byte, and ToQString goes back
 * through the same table. A round trip from bytes to QString and back keeps every byte but 0x98,
 * which returns as '?'.
 */
#include "platform/text/String.h"

#include <QList>
#include <QString>

#include <array>

namespace {

// Unicode code points of Windows-1251 bytes 0x80 .. 0xFF; 0 marks the one unassigned byte (0x98).
constexpr std::array<char16_t, 128> cp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    // 0xC0 .. 0xFF: А .. я in order
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436,
    0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443,
    0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

char ToCp1251(char32_t codePoint) {
    if (codePoint < 0x80) {
        return static_cast<char>(codePoint);
    }
    // This range is unbroken in both encodings, so an offset is enough: U+0416 gives 0xC0 + 6 =
    // 0xC6.
    if (codePoint >= 0x0410 && codePoint <= 0x044F) {
        return static_cast<char>(0xC0 + (codePoint - 0x0410));
    }
    // Only the first 64 entries need searching, as the rest are the range handled above; U+20AC is
    // found at index 8 and gives 0x88.
    for (std::size_t i = 0; i < 0x40; ++i) {
        if (cp1251High[i] != 0 && cp1251High[i] == codePoint) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

// Takes UCS-4, not UTF-16, so a character outside the basic plane becomes one '?' instead of two.
std::string FromUcs4(const QList<uint>& codePoints) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(codePoints.size()));
    for (uint codePoint : codePoints) {
        bytes.push_back(ToCp1251(codePoint));
    }
    return bytes;
}

} // namespace

// A null pointer reads as empty text; a string_view must not be built from null.
String::String(const char* utf8)
    : String(std::string_view(utf8 ? utf8 : "")) {}

String::String(std::string_view utf8) {
    bool plainAscii = true;
    for (char c : utf8) {
        plainAscii = plainAscii && static_cast<unsigned char>(c) < 0x80;
    }
    // ASCII bytes are the same in both encodings, so they are copied without going through Qt.
    if (plainAscii) {
        bytes.assign(utf8);
    } else {
        bytes = FromUcs4(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUcs4());
    }
}

// The bytes are taken as they are, so the caller must already have them in Windows-1251.
String String::FromCp1251(std::string bytes) {
    String text;
    text.bytes = std::move(bytes);
    return text;
}

String String::FromQString(const QString& text) {
    return FromCp1251(FromUcs4(text.toUcs4()));
}

QString String::ToQString() const {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (char c : bytes) {
        // Where char is signed, 0xC0 would be negative and miss the table without this cast.
        auto byte = static_cast<unsigned char>(c);
        char16_t unit = byte < 0x80 ? char16_t(byte) : cp1251High[byte - 0x80];
        text.append(QChar(unit == 0 ? u'\uFFFD' : unit));
    }
    return text;
}

String& String::operator+=(const String& other) {
    bytes += other.bytes;
    return *this;
}

std::string ToUtf8(const String& text) {
    return text.ToQString().toStdString();
}
