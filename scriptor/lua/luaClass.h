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

// The object in argument 1, or the binding's type error. Upvalue 1 of every
// method closure is the metatable name.
inline void* checkSelf(lua_State* L)
{
    void** slot = static_cast<void**>(luaL_checkudata(L, 1, lua_tostring(L, lua_upvalueindex(1))));
    return *slot;
}

template <class Tuple, std::size_t... I>
void checkArguments([[maybe_unused]] lua_State* L, std::index_sequence<I...>)
{
    (luaStackOf<std::tuple_element_t<I, Tuple>>::check(L, int(I) + 2), ...);
}

// Runs the member function; returns its result count, or -1 with the
// exception's message pushed. Every C++ temporary is gone when it returns.
template <auto Method, class Tuple, std::size_t... I>
int invoke([[maybe_unused]] lua_State* L, typename memberTraits<decltype(Method)>::object* self, std::index_sequence<I...>)
{
    using R = typename memberTraits<decltype(Method)>::result;
    try {
        if constexpr (std::is_void_v<R>) {
            (self->*Method)(luaStackOf<std::tuple_element_t<I, Tuple>>::get(L, int(I) + 2)...);
            return 0;
        } else {
            luaStackOf<R>::push(L, (self->*Method)(luaStackOf<std::tuple_element_t<I, Tuple>>::get(L, int(I) + 2)...));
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
    constexpr auto sequence = std::make_index_sequence<std::tuple_size_v<arguments>>();
    auto* self = static_cast<typename traits::object*>(checkSelf(L));
    checkArguments<arguments>(L, sequence);
    const int results = invoke<Method, arguments>(L, self, sequence);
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
        lua_pushstring(m_state, m_metatable.c_str());
        lua_pushcclosure(m_state, &luaBinding::call<Method>, 1);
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
