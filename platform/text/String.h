#pragma once

// moc needs none of these and cannot parse <concepts>, which <compare> brings in.
#ifndef Q_MOC_RUN
#include <compare>
#include <string>
#include <string_view>
#endif

class QString;

// The program's text: Windows-1251 bytes, one byte a character, as the program stores its texts.
// Literals are written readably in UTF-8 source and converted on construction; text becomes
// Unicode only where Qt draws it or reads it from an edit (ToQString, FromQString).
class String {
public:
    String() = default;
    String(const char* utf8); // NOLINT(google-explicit-constructor): literals read as the program's text
    explicit String(std::string_view utf8);

    static String FromCp1251(std::string bytes);
    static String FromQString(const QString& text); // a character Windows-1251 lacks becomes '?'

    QString ToQString() const;
    const std::string& Bytes() const { return bytes; }
    const char* c_str() const { return bytes.c_str(); }
    int Length() const { return static_cast<int>(bytes.size()); }
    bool IsEmpty() const { return bytes.empty(); }
    char operator[](int index) const { return bytes[static_cast<std::size_t>(index)]; }

    String& operator+=(const String& other);
    friend String operator+(String left, const String& right) { return left += right; }
    friend bool operator==(const String&, const String&) = default;
    friend auto operator<=>(const String&, const String&) = default;

private:
    std::string bytes;
};

// For test failure messages and debugging output.
std::string ToUtf8(const String& text);
