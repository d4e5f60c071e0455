#include "luaLocale.h"

#include <cstring>
#include <lua.hpp>

namespace {
// The innermost entry's state on this thread; none outside every state.
thread_local const luaLocale* activeLocale = nullptr;

// The C library's categories in its own order, the order of its composite
// names (LC_ALL, which is none of them, left out).
struct category
{
    int number;
    const char* name;
};
constexpr category categories[] = {
    {LC_CTYPE, "LC_CTYPE"},       {LC_NUMERIC, "LC_NUMERIC"},   {LC_TIME, "LC_TIME"},
    {LC_COLLATE, "LC_COLLATE"},   {LC_MONETARY, "LC_MONETARY"}, {LC_MESSAGES, "LC_MESSAGES"},
    {LC_PAPER, "LC_PAPER"},       {LC_NAME, "LC_NAME"},         {LC_ADDRESS, "LC_ADDRESS"},
    {LC_TELEPHONE, "LC_TELEPHONE"}, {LC_MEASUREMENT, "LC_MEASUREMENT"},
    {LC_IDENTIFICATION, "LC_IDENTIFICATION"},
};

int maskOf(int number)
{
    switch (number) {
    case LC_ALL: return LC_ALL_MASK;
    case LC_COLLATE: return LC_COLLATE_MASK;
    case LC_CTYPE: return LC_CTYPE_MASK;
    case LC_MONETARY: return LC_MONETARY_MASK;
    case LC_NUMERIC: return LC_NUMERIC_MASK;
    case LC_TIME: return LC_TIME_MASK;
    default: return 0;
    }
}

// The name the C library keeps for one category of a locale object (glibc
// keeps them in the object, as given or as found in the environment).
const char* nameOf(locale_t locale, int number)
{
    return locale->__names[number];
}
}

luaLocale::luaLocale() : m_locale(newlocale(LC_ALL_MASK, "C", nullptr)) {}

luaLocale::~luaLocale()
{
    freelocale(m_locale);
}

bool luaLocale::set(int number, const char* name)
{
    const int mask = maskOf(number);
    if (!name || mask == 0)
        return false;
    locale_t changed = nullptr;
    if (mask == LC_ALL_MASK && (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0)) {
        // The C library's own "C" object, which it gives back without
        // taking the base along.
        changed = newlocale(LC_ALL_MASK, "C", nullptr);
    } else {
        // newlocale takes its base apart, and the state may run under the
        // old object still: the new one starts from a copy.
        const locale_t copy = duplocale(m_locale);
        if (!copy)
            return false;
        changed = newlocale(mask, name, copy);
        if (!changed)
            freelocale(copy);
    }
    if (!changed)
        return false;
    if (uselocale(nullptr) == m_locale)
        uselocale(changed);
    freelocale(m_locale);
    m_locale = changed;
    return true;
}

void luaLocale::pushName(lua_State* state, int number) const
{
    if (number != LC_ALL) {
        lua_pushstring(state, nameOf(m_locale, number));
        return;
    }
    const char* first = nameOf(m_locale, categories[0].number);
    bool same = true;
    for (const category& c : categories)
        same = same && std::strcmp(nameOf(m_locale, c.number), first) == 0;
    if (same) {
        lua_pushstring(state, first);
        return;
    }
    luaL_Buffer composite;
    luaL_buffinit(state, &composite);
    for (const category& c : categories) {
        if (c.number != categories[0].number)
            luaL_addchar(&composite, ';');
        luaL_addstring(&composite, c.name);
        luaL_addchar(&composite, '=');
        luaL_addstring(&composite, nameOf(m_locale, c.number));
    }
    luaL_pushresult(&composite);
}

// The base library's os.setlocale, on the state's locale.
int luaLocale::setlocaleFunction(lua_State* state)
{
    static const int numbers[] = {LC_ALL, LC_COLLATE, LC_CTYPE, LC_MONETARY, LC_NUMERIC, LC_TIME};
    static const char* const names[] = {"all", "collate", "ctype", "monetary", "numeric", "time", nullptr};
    auto* self = static_cast<luaLocale*>(lua_touserdata(state, lua_upvalueindex(1)));
    const char* name = luaL_optstring(state, 1, nullptr);
    const int number = numbers[luaL_checkoption(state, 2, "all", names)];
    if (name && !self->set(number, name))
        lua_pushnil(state);
    else
        self->pushName(state, number);
    return 1;
}

void luaLocale::install(lua_State* state)
{
    lua_getglobal(state, "os");
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    lua_pushlightuserdata(state, this);
    lua_pushcclosure(state, &luaLocale::setlocaleFunction, 1);
    lua_setfield(state, -2, "setlocale");
    lua_pop(state, 1);
}

luaLocale::entry::entry(const luaLocale& locale)
    : m_outer(activeLocale), m_thread(uselocale(locale.m_locale))
{
    activeLocale = &locale;
}

luaLocale::entry::~entry()
{
    activeLocale = m_outer;
    uselocale(m_outer ? m_outer->m_locale : m_thread);
}
