/*
 * Reads a script's limits from the configuration, judging each attribute by itself, so one bad
 * value leaves the others in force.
 */
#include "scriptGuards.h"

#include "velk_config.h"

#include <cstdlib>

namespace {
// A positive whole number, else `fallback`.
long long positive(const velk_config& node, const char* name, long long fallback)
{
    const velk_string text = node.attr(name);
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    // The whole text must be the number: "250" gives 250, while "250ms", "0" and "-5" give the
    // fallback.
    return !text.isEmpty() && end && *end == '\0' && value > 0 ? value : fallback;
}
}

luaLimits velk_scriptGuardLimits()
{
    const luaLimits defaults;
    luaLimits limits;
    const velk_config node("scriptor.guards");
    if (!node.isValid())
        return limits;
    // 86400000 ms still fits an int, so the casts below lose nothing.
    constexpr long long maxMs = 24LL * 3600 * 1000;
    limits.timeLimitMs = int(std::min(positive(node, "timeLimitMs", defaults.timeLimitMs), maxMs));
    limits.timeLimitMaxMs = int(std::min(positive(node, "timeLimitMaxMs", defaults.timeLimitMaxMs), maxMs));
    constexpr long long maxMB = 1LL << 20;
    // The limit is kept in bytes: 256 MB becomes 256 << 20 = 268435456.
    limits.memoryLimit = std::size_t(std::min(positive(node, "memoryLimitMB", (long long)(defaults.memoryLimit >> 20)), maxMB))
        << 20;
    return limits;
}
