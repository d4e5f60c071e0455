#pragma once
// The locale a Lua state's scripts see. The stand-alone interpreter runs its
// scripts in the "C" locale (until a script calls os.setlocale), whereas the
// host sets the process's locale from the environment when it starts: under
// it Lua would write "1,5" for 1.5, read "1.5" as no number, order and
// classify characters, name dates and word system errors the local way.
//
// So a state keeps a locale of its own, "C" at first, and every entry into
// the state runs under it as the calling thread's locale (uselocale, which
// the C library's number, character, collation, time and message functions
// follow), putting the thread's back on the way out. The state's
// os.setlocale changes the state's locale, not the process's: it answers as
// setlocale would in a process that started in "C", and the script's later
// calls run under what it chose, while the rest of the process sees nothing.
//
// Entries nest, across states too (a script's callback makes another
// control run its script): the innermost entry's state is the thread's
// active one, and leaving an entry goes back to the state that was active
// before it, as that state's locale stands then (its script may have
// changed it meanwhile), or to the thread's own locale outside every state.
//
// A state's locale belongs to the state's thread; the active state is per
// thread, so any thread may run states of its own.

#include <locale.h>

struct lua_State;

class luaLocale
{
public:
    luaLocale();
    ~luaLocale();
    luaLocale(const luaLocale&) = delete;
    luaLocale& operator=(const luaLocale&) = delete;

    locale_t handle() const { return m_locale; }

    // setlocale(category, name) on this locale: false when the C library
    // has no such locale (nothing changes then). A null name changes nothing.
    bool set(int category, const char* name);
    // Pushes what setlocale(category, nullptr) would answer: the category's
    // name, and for LC_ALL the one name of all categories or, when they
    // differ, the C library's composite "LC_CTYPE=...;LC_NUMERIC=...;...".
    void pushName(lua_State* state, int category) const;

    // Replaces the state's os.setlocale with one on this locale, which must
    // outlive the state.
    void install(lua_State* state);

    // One entry into a state: its locale is the thread's while it lasts.
    class entry
    {
    public:
        explicit entry(const luaLocale& locale);
        ~entry();
        entry(const entry&) = delete;
        entry& operator=(const entry&) = delete;

    private:
        const luaLocale* m_outer; // the state active before, if any
        locale_t m_thread;        // the thread's locale before, outside every state
    };

private:
    static int setlocaleFunction(lua_State* state);

    locale_t m_locale;
};
