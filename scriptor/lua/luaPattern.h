#pragma once
// Lua 5.1's pattern matching (string.find, match, gmatch and gsub), here so
// that a match on a long subject can be bounded: every few thousand steps
// the matcher calls a check that may end it by raising a Lua error, as the
// count hook ends a script's own loops. The stock library's matcher runs in
// C, where the hook never looks, and a pattern such as '.-.-.-.-b' on a long
// subject takes hours.
//
// The matcher's recursion is bounded too ("pattern too complex"), where the
// stock matcher would run out of stack on a pattern of many thousand items.

#include <cstddef>

struct lua_State;

class luaPattern
{
public:
    static constexpr int maxCaptures = 32;
    static constexpr int stepsPerCheck = 4096;
    static constexpr int deepestRecursion = 2000;

    // `check` runs every stepsPerCheck steps; it may raise a Lua error.
    luaPattern(lua_State* state, const char* subject, std::size_t length, const char* pattern,
               void (*check)(lua_State*));

    // The end of a match of `pattern` (from `p`) at `s`, or null. Captures
    // start afresh.
    const char* matchAt(const char* s, const char* p);

    // Pushes the captures of the last match (the whole match [s, e) when the
    // pattern has none and `s` is given); returns how many.
    int pushCaptures(const char* s, const char* e);
    void pushCapture(int i, const char* s, const char* e);

    const char* subject() const { return m_subject; }
    const char* subjectEnd() const { return m_end; }

private:
    static constexpr std::ptrdiff_t unfinished = -1;
    static constexpr std::ptrdiff_t position = -2;
    struct capture
    {
        const char* init;
        std::ptrdiff_t length;
    };

    const char* match(const char* s, const char* p);
    const char* matchHere(const char* s, const char* p);
    const char* classEnd(const char* p);
    bool singleMatch(int c, const char* p, const char* ep) const;
    static bool classMatch(int c, int cl);
    static bool setMatch(int c, const char* p, const char* ec);
    const char* maxExpand(const char* s, const char* p, const char* ep);
    const char* minExpand(const char* s, const char* p, const char* ep);
    const char* startCapture(const char* s, const char* p, std::ptrdiff_t what);
    const char* endCapture(const char* s, const char* p);
    const char* matchBalance(const char* s, const char* p);
    const char* matchCapture(const char* s, int l);
    int captureToClose();
    int checkCapture(int l);
    void step();

    lua_State* m_state;
    const char* m_subject;
    const char* m_end;
    void (*m_check)(lua_State*);
    int m_steps = 0;
    int m_depth = 0;
    int m_level = 0;
    capture m_capture[maxCaptures];
};

// Replaces string.find, match, gmatch and gsub of the state's string library
// with ones on luaPattern, and string.rep and table.concat with ones that
// call `check` as they build; `check` is what the script's time guard runs.
void luaGuardStringLibrary(lua_State* state, void (*check)(lua_State*));
