// One caption command, as the script control parses it (8-bit text) or, with
// VELK_CAPTION_FROM_QSTRING, as the log library does (from a QString). The
// fields must put the command back together exactly: the command word, each
// split-off sub-part after a ".", the value after the first "=".
#include "decodeCaptionString.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
void require(bool condition, const char* what, const std::string& input)
{
    if (condition)
        return;
    std::fprintf(stderr, "caption: %s for \"%s\"\n", what, input.c_str());
    std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
#if defined(VELK_CAPTION_FROM_QSTRING)
    const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    const decodeCaptionString parsed(text);
    // The parser sees the text's UTF-8 bytes; a NUL among them ends each field
    // it lies in, so the fields only put a text without one back together.
    const std::string input = text.toUtf8().toStdString();
    const bool whole = input.find('\0') == std::string::npos;
#else
    const decodeCaptionString parsed(bytes.c_str());
    const std::string input(bytes.c_str()); // the caller's C string
    const bool whole = true;
#endif
    require(parsed.command && parsed.value, "a null field", input);
    require(parsed.subs >= 0 && parsed.subs <= decodeCaptionString::maxSubs, "a sub-part count out of range", input);
    for (const char* sub : parsed.sub)
        require(sub != nullptr, "a null sub-part", input);
    if (!whole)
        return 0;

    std::string rebuilt = parsed.command;
    for (int i = 0; i < parsed.subs; ++i)
        rebuilt += std::string(".") + parsed.sub[i];
    const bool split = rebuilt.size() < input.size() && input[rebuilt.size()] == '=';
    if (split)
        rebuilt += std::string("=") + parsed.value;
    else
        require(*parsed.value == '\0', "a value without an \"=\"", input);
#if !defined(VELK_CAPTION_FROM_QSTRING)
    require(parsed.valid == split, "valid differs from whether an \"=\" split the text", input);
#endif
    require(rebuilt == input, "the fields do not give the text back", input);
    // Only what came before the value was split.
    require(std::strchr(parsed.command, '=') == nullptr, "an \"=\" in the command word", input);
    if (parsed.subs < decodeCaptionString::maxSubs)
        for (int i = 0; i < parsed.subs; ++i)
            require(std::strchr(parsed.sub[i], '=') == nullptr, "an \"=\" in a sub-part", input);
    return 0;
}
