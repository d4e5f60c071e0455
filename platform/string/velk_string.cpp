/*
 * Implements a std::string-backed text with numbered place markers, joining and lenient number
 * reading. Each arg overload turns its value into text and hands it to replaceMarker, which
 * returns a new string with the lowest-numbered marker filled in, so chained calls fill the
 * markers in rising order. Null C strings count as empty throughout.
 */
#include "velk_string.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One place marker: where it starts, how long it is, its number.
struct marker
{
    size_t start;
    size_t length;
    int number;
};

// Scans like QString::arg: '%', an optional 'L', one or two digits.
bool nextMarker(const std::string& text, size_t from, marker* found)
{
    size_t i = from;
    while ((i = text.find('%', i)) != std::string::npos) {
        const size_t start = i++;
        if (i < text.size() && text[i] == 'L')
            ++i;
        // i is not moved past the character that failed, so in "%%1" the second '%' is still found
        // as the start of a marker.
        if (i >= text.size() || !isDigit(text[i]))
            continue;
        int number = text[i++] - '0';
        if (i < text.size() && isDigit(text[i]))
            number = number * 10 + (text[i++] - '0');
        *found = {start, i - start, number};
        return true;
    }
    return false;
}

std::string digitsOf(long long value, int base)
{
    if (base < 2 || base > 36)
        base = 10;
    // Subtracting in unsigned arithmetic gives the right magnitude even for the smallest long
    // long, whose negation would overflow. The sign is left to the caller.
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    std::string digits;
    // The loop body runs at least once, so 0 gives "0". In base 16, 255 gives 15 twice, hence
    // "ff".
    do {
        const int d = static_cast<int>(magnitude % base);
        digits.insert(digits.begin(), static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10));
        magnitude /= base;
    } while (magnitude);
    return digits;
}

} // namespace

velk_string::velk_string(const char* text)
    : m_text(text ? text : "")
{
}

velk_string::velk_string(const std::string& text)
    : m_text(text)
{
}

velk_string::operator int() const
{
    // strtol skips leading white space, stops at the first character that does not fit and gives 0
    // when there are no digits. Where long is wider than int, the checks below clamp the value
    // instead of cutting off bits.
    const long value = std::strtol(m_text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

velk_string velk_string::replaceMarker(const std::string& value, unsigned width, char fill,
                                       bool zeroPadded) const
{
    // Markers have at most two digits, so INT_MAX can stand for "none found"; the text is then
    // returned unchanged.
    int lowest = INT_MAX;
    marker m;
    for (size_t from = 0; nextMarker(m_text, from, &m); from = m.start + m.length)
        lowest = std::min(lowest, m.number);
    if (lowest == INT_MAX)
        return *this;

    std::string padded = value;
    if (padded.size() < width) {
        const size_t pad = width - padded.size();
        // Zeros go after a minus sign: -5 at width 4 becomes "-005", whereas a '*' fill gives
        // "**-5".
        const size_t at = zeroPadded && !padded.empty() && padded[0] == '-' ? 1 : 0;
        padded.insert(at, pad, zeroPadded ? '0' : fill);
    }

    std::string out;
    size_t copied = 0;
    // Scans the original text, not the output, so a '%1' inside the value is not replaced in this
    // call. The next chained arg does see it.
    for (size_t from = 0; nextMarker(m_text, from, &m); from = m.start + m.length) {
        if (m.number != lowest)
            continue;
        out.append(m_text, copied, m.start - copied);
        out += padded;
        copied = m.start + m.length;
    }
    out.append(m_text, copied, std::string::npos);
    return velk_string(out);
}

velk_string velk_string::arg(const char* value) const
{
    return replaceMarker(value ? value : "", 0, ' ', false);
}

velk_string velk_string::arg(const std::string& value) const
{
    return replaceMarker(value, 0, ' ', false);
}

velk_string velk_string::arg(const velk_string& value) const
{
    return replaceMarker(value.m_text, 0, ' ', false);
}

velk_string velk_string::arg(int value, char fill, unsigned width, int base) const
{
    std::string text = digitsOf(value, base);
    if (value < 0)
        text.insert(text.begin(), '-');
    return replaceMarker(text, width, fill ? fill : ' ', fill == '0');
}

velk_string velk_string::operator+(const char* text) const
{
    return velk_string(m_text + (text ? text : ""));
}

velk_string velk_string::operator+(const velk_string& text) const
{
    return velk_string(m_text + text.m_text);
}

velk_string velk_string::operator+(int value) const
{
    return velk_string(m_text + std::to_string(value));
}

velk_string operator+(const char* text, const velk_string& s)
{
    return velk_string((text ? text : "") + s.m_text);
}

bool velk_string::operator==(const char* text) const
{
    return m_text == (text ? text : "");
}
