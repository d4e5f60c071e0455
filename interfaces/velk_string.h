#pragma once
// A small string value type.

#include <string>

class velk_string
{
public:
    velk_string() = default;
    velk_string(const char* text);  // null reads as empty
    velk_string(const std::string& text);

    operator const char*() const { return m_text.c_str(); }
    operator int() const;  // read like atoi, clamped to the range of int

    // Replace every occurrence of the lowest-numbered place marker (%0..%99,
    // also written %L1), as QString::arg does. Without a marker the text
    // comes back unchanged.
    velk_string arg(const char* value) const;
    velk_string arg(const std::string& value) const;
    velk_string arg(const velk_string& value) const;
    // fill 0 pads with spaces; fill '0' pads after the sign; an unusable
    // base (outside 2..36) writes decimal.
    velk_string arg(int value, char fill = 0, unsigned width = 0, int base = 10) const;

    velk_string operator+(const char* text) const;
    velk_string operator+(const velk_string& text) const;
    velk_string operator+(int value) const;
    friend velk_string operator+(const char* text, const velk_string& s);

    bool operator==(const char* text) const;
    bool operator==(const velk_string& text) const { return m_text == text.m_text; }

    const std::string& str() const { return m_text; }
    bool isEmpty() const { return m_text.empty(); }

private:
    velk_string replaceMarker(const std::string& value, unsigned width, char fill, bool zeroPadded) const;

    std::string m_text;
};
