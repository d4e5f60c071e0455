#pragma once
// Registers a C++ class in a Lua namespace table with member functions as its
// methods, and pushes existing objects of it. Objects are pushed as plain
// pointers: Lua never owns them, and collecting the value frees nothing.
// There is no constructor: Lua cannot make objects of the class.
//
//   luaClass<scriptor>(L, "loader", "scriptor")
//       .addFunction<&scriptor::RP>("routerPoll");
//   luaClass<scriptor>::push(L, "loader", "scriptor", this);

#include "luaStack.h"

#include <exception>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace luaBinding {

template <class M>
struct memberTraits;

template <class C, class R, class... A>
struct memberTraits<R (C::*)(A...)>
{
    using object = C;
    using result = R;
    using arguments = std::tuple<A...>;
};

template <class C, class R, class... A>
struct memberTraits<R (C::*)(A...) const> : memberTraits<R (C::*)(A...)>
{
};

// The metatable name of a class: "<namespace>.<class>".
std::string metatableName(const char* nameSpace, const char* className);

// Upvalues of every method closure: the class's metatable itself, so that a
// call compares tables instead of looking the metatable up by name; its name,
// for the type error; and the last object the method accepted (nil at first).
// A script calls its methods on the one object it was given, so after the
// first call the check is one comparison. What a pushed object holds cannot
// be changed from Lua, so once accepted it stays an object of the class.
enum { metatableUpvalue = 1, nameUpvalue = 2, acceptedUpvalue = 3, upvalueCount = 3 };

// The object in argument 1, or the binding's type error (the one
// luaL_checkudata raises, word for word). The stack is as it was when it
// returns: a missing argument must still read as none.
inline void* checkSelf(lua_State* L)
{
    void* slot = lua_touserdata(L, 1);
    // The accepted object is held by the upvalue, so no other value can have
    // its address: the same address is the same checked block.
    if (slot && slot == lua_touserdata(L, lua_upvalueindex(acceptedUpvalue)))
        return *static_cast<void**>(slot);
    if (slot && lua_getmetatable(L, 1)) {
        const bool ours = lua_rawequal(L, -1, lua_upvalueindex(metatableUpvalue)) != 0;
        lua_pop(L, 1);
        if (ours) {
            lua_pushvalue(L, 1);
            lua_replace(L, lua_upvalueindex(acceptedUpvalue));
            return *static_cast<void**>(slot);
        }
    }
    luaL_typerror(L, 1, lua_tostring(L, lua_upvalueindex(nameUpvalue)));
    return nullptr;
}

template <class Tuple, std::size_t I>
using stackOf = luaStackOf<std::tuple_element_t<I, Tuple>>;

// The raw form of every argument, checked and converted once.
template <class Tuple, class Sequence>
struct rawArguments;

template <class Tuple, std::size_t... I>
struct rawArguments<Tuple, std::index_sequence<I...>>
{
    using type = std::tuple<typename stackOf<Tuple, I>::raw...>;
    static_assert(std::is_trivially_destructible_v<type>, "a Lua error may pass over the raw arguments");

    // Braced: the arguments are checked left to right, so the first wrong
    // one is the one reported.
    static type take([[maybe_unused]] lua_State* L) { return type{stackOf<Tuple, I>::take(L, int(I) + 2)...}; }
};

// Runs the member function; returns its result count, or -1 with the
// exception's message pushed. Every C++ temporary is gone when it returns.
template <auto Method, class Tuple, class Raw, std::size_t... I>
int invoke([[maybe_unused]] lua_State* L, typename memberTraits<decltype(Method)>::object* self,
           [[maybe_unused]] const Raw& raw, std::index_sequence<I...>)
{
    using R = typename memberTraits<decltype(Method)>::result;
    try {
        if constexpr (std::is_void_v<R>) {
            (self->*Method)(stackOf<Tuple, I>::make(L, int(I) + 2, std::get<I>(raw))...);
            return 0;
        } else {
            luaStackOf<R>::push(L, (self->*Method)(stackOf<Tuple, I>::make(L, int(I) + 2, std::get<I>(raw))...));
            return 1;
        }
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
    } catch (...) {
        lua_pushstring(L, "unknown C++ exception");
    }
    return -1;
}

// The lua_CFunction of one member function. Lua errors (longjmp) are only
// raised here and in the argument checks, where no C++ object is alive.
template <auto Method>
int call(lua_State* L)
{
    using traits = memberTraits<decltype(Method)>;
    using arguments = typename traits::arguments;
    using sequence = std::make_index_sequence<std::tuple_size_v<arguments>>;
    auto* self = static_cast<typename traits::object*>(checkSelf(L));
    const auto raw = rawArguments<arguments, sequence>::take(L);
    const int results = invoke<Method, arguments>(L, self, raw, sequence());
    if (results < 0)
        return lua_error(L);
    return results;
}

// Makes namespace table, class table and metatable; leaves nothing on the stack.
void registerClass(lua_State* L, const char* nameSpace, const char* className);
// Pushes the class table.
void pushClassTable(lua_State* L, const char* nameSpace, const char* className);
void pushObject(lua_State* L, const char* nameSpace, const char* className, void* object);
}

template <class T>
class luaClass
{
public:
    luaClass(lua_State* state, const char* nameSpace, const char* className)
        : m_state(state), m_metatable(luaBinding::metatableName(nameSpace, className)),
          m_nameSpace(nameSpace), m_className(className)
    {
        luaBinding::registerClass(state, nameSpace, className);
    }

    template <auto Method>
    luaClass& addFunction(const char* name)
    {
        static_assert(std::is_same_v<typename luaBinding::memberTraits<decltype(Method)>::object, T>,
                      "a method of another class");
        luaBinding::pushClassTable(m_state, m_nameSpace, m_className);
        luaL_getmetatable(m_state, m_metatable.c_str());
        lua_pushstring(m_state, m_metatable.c_str());
        lua_pushnil(m_state);
        lua_pushcclosure(m_state, &luaBinding::call<Method>, luaBinding::upvalueCount);
        lua_setfield(m_state, -2, name);
        lua_pop(m_state, 1);
        return *this;
    }

    // Pushes `object` as a value of the class (not owned by Lua).
    static void push(lua_State* state, const char* nameSpace, const char* className, T* object)
    {
        luaBinding::pushObject(state, nameSpace, className, object);
    }

private:
    lua_State* m_state;
    std::string m_metatable;
    const char* m_nameSpace;
    const char* m_className;
};
