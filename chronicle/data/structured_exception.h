#pragma once
// A processor fault as an exception: where it happened and what it was.
// On Linux no fault is turned into one (see faultTranslator.h); the catch
// sites report any that code throws.

class structured_exception
{
public:
    structured_exception(unsigned int faultCode, unsigned int faultAddress)
        : m_address(faultAddress)
        , m_code(faultCode)
    {
    }

    unsigned int faultAddress() const { return m_address; }
    unsigned int faultCode() const { return m_code; }

private:
    unsigned int m_address;
    unsigned int m_code;
};
