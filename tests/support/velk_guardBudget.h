#pragma once
// Time budgets of the tests that measure the script guards. A build with
// ThreadSanitizer runs our code many times slower, so that a script meant to
// reach a memory cap or a later step first would run out of a budget sized
// for the other builds; there every budget, and the texts that name it, are
// larger by velk_guardScale (tests/CMakeLists.txt sets it).

#ifndef VELK_GUARD_SCALE
#define VELK_GUARD_SCALE 1
#endif

constexpr int velk_guardScale = VELK_GUARD_SCALE;

constexpr int velk_guardMs(int ms)
{
    return ms * velk_guardScale;
}
