#pragma once
// A small string value type.

#include <string>

class velk_string
{
public:
    velk_string() = default;
    velk_string(const char* text);
    velk_string(const std::string& text);

    operator const char*() const { return m_text.c_str(); }
    operator int() const;  // read like atoi

    // Replace the lowest-numbered place marker %1..%99, as QString::arg does.
    velk_string arg(const char* value) const;
    velk_string arg(int value, char fill = 0, unsigned width = 0, int base = 10) const;

    velk_string operator+(const char* text) const;
    velk_string operator+(int value) const;
    friend velk_string operator+(const char* text, const velk_string& s);

    bool operator==(const char* text) const;

    const std::string& str() const { return m_text; }
    bool isEmpty() const { return m_text.empty(); }

private:
    std::string m_text;
};
