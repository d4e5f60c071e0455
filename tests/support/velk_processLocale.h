#pragma once
// The process's locale for one test, set the toolkit's way (from a name) and
// put back when the test ends.

#include <clocale>
#include <string>

class velk_processLocale
{
public:
    explicit velk_processLocale(const char* name) : m_before(std::setlocale(LC_ALL, nullptr))
    {
        m_set = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~velk_processLocale() { std::setlocale(LC_ALL, m_before.c_str()); }
    velk_processLocale(const velk_processLocale&) = delete;
    velk_processLocale& operator=(const velk_processLocale&) = delete;
    bool isSet() const { return m_set; }

private:
    std::string m_before;
    bool m_set = false;
};
