#pragma once
// Splits one caption command "key.sub1.sub2=value" into its command word, up
// to 32 dotted sub-parts and its value. Only the first "=" splits; the dotted
// path is split only before the value.
//
// Compiled into both plug-ins: the script control's form is built from 8-bit
// text and knows whether an "=" was found; the log library's form
// (VELK_CAPTION_FROM_QSTRING) is built from a QString, as UTF-8.

#if defined(VELK_CAPTION_FROM_QSTRING)
#include <QString>
#endif

class __attribute__((visibility("hidden"))) decodeCaptionString
{
public:
#if defined(VELK_CAPTION_FROM_QSTRING)
    explicit decodeCaptionString(const QString& text);
#else
    explicit decodeCaptionString(const char* text);
#endif
    ~decodeCaptionString();

    decodeCaptionString(const decodeCaptionString&) = delete;
    decodeCaptionString& operator=(const decodeCaptionString&) = delete;

    static constexpr int maxSubs = 32;

    const char* command;
    const char* sub[maxSubs];
    const char* value;
    int subs;
#if !defined(VELK_CAPTION_FROM_QSTRING)
    bool valid;
#endif

private:
    void parse(const char* text, int length);
    char* buffer;
};
