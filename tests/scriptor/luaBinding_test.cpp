// The Lua binding: methods of a registered class, argument rules, errors and
// registry references.
#include "luaClass.h"
#include "luaRef.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// The C++ object that the scripts call. Its members take int, C string, std::string, bool and
// luaRef parameters, return a value or nothing, and in one case throw, so the text of a result
// shows how each argument arrived.
class probe
{
public:
    int add(int a, int b) { return a + b; }
    // A nil or missing argument arrives as a null pointer, which keeps it apart from an empty
    // string.
    std::string text(const char* t) { return t ? "text:" + std::string(t) : "absent"; }
    // A std::string has no way to say "absent", so nil is refused with an argument error before
    // this is entered.
    std::string required(const std::string& t) { return "[" + t + "]"; }
    bool truth(bool b) { return b; }
    // A missing argument reaches a luaRef parameter as nil, so this answers "nil" for it and never
    // "no value".
    std::string kind(luaRef value) { return lua_typename(value.state(), value.type()); }
    luaRef echo(luaRef value) { return value; }
    void touch() { ++touched; }
    void fail() { throw std::runtime_error("probe failed: disk on fire"); }
    // Counts the calls that got in; a refused call must leave it as it was.
    int touched = 0;
};

class luaBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        luaClass<probe>(L, "loader", "probe")
            .addFunction<&probe::add>("add")
            .addFunction<&probe::text>("text")
            .addFunction<&probe::required>("required")
            .addFunction<&probe::truth>("truth")
            .addFunction<&probe::kind>("kind")
            .addFunction<&probe::echo>("echo")
            .addFunction<&probe::touch>("touch")
            .addFunction<&probe::fail>("fail");
        // Pushes a userdata that refers to `object` under the same two names as the registration
        // above. The fixture keeps ownership, and lua_setglobal then takes the userdata off the
        // stack.
        luaClass<probe>::push(L, "loader", "probe", &object);
        lua_setglobal(L, "velk");
    }
    void TearDown() override { lua_close(L); }

    // Runs `chunk`; returns its one result as text, or "error: " + message.
    std::string run(const char* chunk)
    {
        // The height is restored at the end, so neither a result nor an error message is left for
        // the next call.
        const int top = lua_gettop(L);
        std::string result;
        // A failed load and a failed call both leave one message on top. Asking for exactly one
        // result pads a chunk that returns nothing with nil, which then reads as "nil".
        if (luaL_loadstring(L, chunk) || lua_pcall(L, 0, 1, 0)) {
            result = std::string("error: ") + lua_tostring(L, -1);
        } else {
            // Lua's own tostring is needed because lua_tostring gives null for nil, booleans and
            // tables, and a std::string cannot be built from null.
            lua_getglobal(L, "tostring");
            lua_pushvalue(L, -2);
            lua_call(L, 1, 1);
            result = lua_tostring(L, -1);
        }
        // The text has to be copied before this, as the pointer from lua_tostring is good only
        // while its value is on the stack.
        lua_settop(L, top);
        return result;
    }

    lua_State* L = nullptr;
    probe object;
};

TEST_F(luaBindingTest, ArgumentConversions)
{
    struct Case { const char* chunk; const char* expected; };
    // Numbers follow Lua's string coercion and lose their fraction: '7' and '500' add up to 507,
    // and 2.9 arrives as 2, so adding 1 gives 3. Truth is Lua's, not C++'s, so 0 and '' are true.
    // The last row compares tables, which are equal only when they are the same table, so echo
    // must hand back the very value it was given.
    const Case cases[] = {
        {"return velk:add(2, 3)", "5"},
        {"return velk:add('7', '500')", "507"},
        {"return velk:add(2.9, 1)", "3"},
        {"return velk:text(nil)", "absent"},
        {"return velk:text()", "absent"},
        {"return velk:text('abc')", "text:abc"},
        {"return velk:text(12)", "text:12"},
        {"return velk:required('x')", "[x]"},
        {"return velk:required(5)", "[5]"},
        {"return velk:truth(0)", "true"},
        {"return velk:truth('')", "true"},
        {"return velk:truth(nil)", "false"},
        {"return velk:truth(false)", "false"},
        {"return velk:truth()", "false"},
        {"return velk:kind()", "nil"},
        {"return velk:kind(nil)", "nil"},
        {"return velk:kind({})", "table"},
        {"return velk:kind('1')", "string"},
        {"return velk:kind(1)", "number"},
        {"local t = {}; return velk:echo(t) == t", "true"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.chunk), c.expected) << c.chunk;
}

TEST_F(luaBindingTest, WrongArgumentsRaiseArgumentErrors)
{
    struct Case { const char* chunk; const char* expected; };
    // The bracketed part is the chunk's own source, since luaL_loadstring names a chunk after its
    // text. In a colon call the object is not counted, so 'x' is #1. A missing number reads "got
    // no value", while an explicit nil reads "got nil".
    const Case cases[] = {
        {"return velk:add('x', 1)", "error: [string \"return velk:add('x', 1)\"]:1: bad argument #1 to 'add' (number expected, got string)"},
        {"return velk:add(1)", "error: [string \"return velk:add(1)\"]:1: bad argument #2 to 'add' (number expected, got no value)"},
        {"return velk:text({})", "error: [string \"return velk:text({})\"]:1: bad argument #1 to 'text' (string expected, got table)"},
        {"return velk:required(nil)", "error: [string \"return velk:required(nil)\"]:1: bad argument #1 to 'required' (string expected, got nil)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.chunk), c.expected) << c.chunk;
    EXPECT_EQ(object.touched, 0);
}

TEST_F(luaBindingTest, DotCallIsATypeErrorAndEntersNothing)
{
    // With a dot, the first written argument stands where the object should be, so 12 is checked
    // as the object and is itself reported as #1.
    EXPECT_EQ(run("velk.touch(12, 1, 16)"),
              "error: [string \"velk.touch(12, 1, 16)\"]:1: bad argument #1 to 'touch' (loader.probe expected, got number)");
    EXPECT_EQ(run("velk.touch()"),
              "error: [string \"velk.touch()\"]:1: bad argument #1 to 'touch' (loader.probe expected, got no value)");
    // rfind() with position 0 is a prefix test, so this asks for an error and leaves its wording
    // open.
    EXPECT_EQ(run("loader.probe.touch({})").rfind("error: ", 0), 0u);
    EXPECT_EQ(object.touched, 0);
    EXPECT_EQ(run("velk:touch() velk:touch() return 1"), "1");
    EXPECT_EQ(object.touched, 2);
}

// Each call reaches the object it was made on, however calls on several
// objects of the class alternate; a value of another class, or a plain
// userdata, is refused before and after the class's object has been accepted.
TEST_F(luaBindingTest, EveryCallChecksItsOwnObject)
{
    // Has the same method name and the same counter as probe, so nothing but the class check can
    // tell the two apart.
    class stranger
    {
    public:
        void touch() { ++touched; }
        int touched = 0;
    };
    stranger other;
    luaClass<stranger>(L, "loader", "stranger").addFunction<&stranger::touch>("touch");
    luaClass<stranger>::push(L, "loader", "stranger", &other);
    lua_setglobal(L, "other");
    probe second;
    luaClass<probe>::push(L, "loader", "probe", &second);
    lua_setglobal(L, "second");

    const std::string refused =
        "error: [string \"return loader.probe.touch(other)\"]:1: bad argument #1 to 'touch' (loader.probe expected, got userdata)";
    EXPECT_EQ(run("return loader.probe.touch(other)"), refused);
    // Three rounds with one call on velk and two on second must leave the counters at 3 and 6.
    EXPECT_EQ(run("for i = 1, 3 do velk:touch() second:touch() second:touch() end return 1"), "1");
    EXPECT_EQ(object.touched, 3);
    EXPECT_EQ(second.touched, 6);
    EXPECT_EQ(run("return loader.probe.touch(other)"), refused);
    // newproxy() makes a userdata with no metatable at all, while io.stdout has one that belongs
    // to the io library; both must be refused.
    EXPECT_EQ(run("return loader.probe.touch(newproxy())").rfind("error: ", 0), 0u);
    EXPECT_EQ(run("return loader.probe.touch(io.stdout)").rfind("error: ", 0), 0u);
    // The inner call runs on second and gives 3 before the outer one is entered on velk, so the
    // sum is 3 + 4 = 7.
    EXPECT_EQ(run("return velk:add(second:add(1, 2), 4)"), "7");
    // Keeps the method in a global of another name. The error below then says 'st', because Lua
    // names a function by how it was called and not by how it was registered.
    EXPECT_EQ(run("st = loader.stranger.touch return 1"), "1");
    EXPECT_EQ(run("other:touch() return st(velk)"),
              "error: [string \"other:touch() return st(velk)\"]:1: bad argument #1 to 'st' "
              "(loader.stranger expected, got userdata)");
    // The good call before the refused one still counted, and the refused one reached neither
    // class.
    EXPECT_EQ(other.touched, 1);
    EXPECT_EQ(object.touched, 3);
    EXPECT_EQ(second.touched, 6);
}

// An argument error names the first wrong argument, and the member is not
// entered, whichever argument it is and however many follow.
TEST_F(luaBindingTest, FirstWrongArgumentIsTheOneReported)
{
    struct Case { const char* chunk; const char* expected; };
    // In the first row both arguments are wrong and #1 is named; in the next two the first passes
    // and #2 is named. Zero is an ordinary number and not a missing one, and '0x10' is read as
    // hexadecimal, giving 16.
    const Case cases[] = {
        {"return velk:add({}, 'x')", "error: [string \"return velk:add({}, 'x')\"]:1: bad argument #1 to 'add' (number expected, got table)"},
        {"return velk:add(1, 'x')", "error: [string \"return velk:add(1, 'x')\"]:1: bad argument #2 to 'add' (number expected, got string)"},
        {"return velk:add(0, false)", "error: [string \"return velk:add(0, false)\"]:1: bad argument #2 to 'add' (number expected, got boolean)"},
        {"return velk.add(1, 2)", "error: [string \"return velk.add(1, 2)\"]:1: bad argument #1 to 'add' (loader.probe expected, got number)"},
        {"return velk:add(0, 0)", "0"},
        {"return velk:add('0', '0x10')", "16"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.chunk), c.expected) << c.chunk;
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(luaBindingTest, ExceptionBecomesLuaErrorWithItsMessage)
{
    // The text comes through exactly as thrown, without the chunk name and line that argument
    // errors carry.
    EXPECT_EQ(run("velk:fail()"), "error: probe failed: disk on fire");
    // Inside a script the error is an ordinary string that pcall can catch. The object is passed
    // by hand because pcall takes the bare function.
    EXPECT_EQ(run("local ok, e = pcall(velk.fail, velk) return e"), "probe failed: disk on fire");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(luaBindingTest, ClassTableHasNoConstructor)
{
    EXPECT_EQ(run("return type(loader.probe)"), "table");
    EXPECT_EQ(run("return type(loader.probe.add)"), "function");
    // The class table is not callable, so scripts can use only the objects that C++ pushes.
    EXPECT_EQ(run("return (loader.probe())").rfind("error: ", 0), 0u);
    EXPECT_EQ(run("return type(velk)"), "userdata");
    EXPECT_EQ(run("return loader.probe.new"), "nil");
}

TEST_F(luaBindingTest, CollectingThePushedObjectFreesNothing)
{
    // Two full collections, because a userdata with a finaliser is only finalised in the first and
    // has its memory freed in the second.
    EXPECT_EQ(run("velk = nil collectgarbage() collectgarbage() return 1"), "1");
    // The same C++ object can be pushed again after its first userdata is gone, and its counter
    // still works.
    luaClass<probe>::push(L, "loader", "probe", &object);
    lua_setglobal(L, "velk");
    EXPECT_EQ(run("velk:touch() return 1"), "1");
    EXPECT_EQ(object.touched, 1);
}

TEST(luaRefTest, HoldsAValueUntilReleased)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // A userdata whose finaliser records that it was collected.
    ASSERT_EQ(luaL_dostring(L, "collected = false "
                               "function make() local u = newproxy(true) "
                               "getmetatable(u).__gc = function() collected = true end return u end"), 0);
    lua_getglobal(L, "make");
    lua_call(L, 0, 1);
    {
        // pop() moves the value from the stack into the reference. The stack must be empty
        // afterwards, or it would keep the userdata alive and the test would prove nothing.
        luaRef held = luaRef::pop(L);
        EXPECT_EQ(lua_gettop(L), 0);
        // A copy holds the value on its own account, so releasing the first reference must not let
        // the collector take it.
        luaRef copy = held;
        held.release();
        lua_gc(L, LUA_GCCOLLECT, 0);
        EXPECT_FALSE(luaRef::global(L, "collected").toBoolean());
        EXPECT_EQ(copy.type(), LUA_TUSERDATA);
    }
    // The end of the block destroyed the copy, the last holder, so this collection runs the
    // finaliser.
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_TRUE(luaRef::global(L, "collected").toBoolean());
    lua_close(L);
}

TEST(luaRefTest, TablesAndConversions)
{
    lua_State* L = luaL_newstate();
    {
        // The inner block ends the references before lua_close(), because they hold their values
        // in the state's registry and cannot give them up once the state is gone.
        luaRef table = luaRef::newTable(L);
        table.set("device", 10);
        // The length is given so that the zero byte is stored too; without it the string would end
        // after "A".
        table.set("sinfo", std::string("A\0B", 3));
        table.set("flag", true);
        table.set(1, std::string("first"));
        EXPECT_EQ(table.get("device").toInteger(), 10);
        EXPECT_EQ(table.get("sinfo").toString(), std::string("A\0B", 3));
        EXPECT_TRUE(table.get("flag").isBoolean());
        EXPECT_TRUE(table.get("missing").isNil());
        EXPECT_FALSE(luaRef().isString());

        // What an integer argument would take: numbers and numeric strings.
        table.set("width", std::string(" 0x10 "));
        table.set("height", std::string("tall"));
        EXPECT_TRUE(table.get("device").convertsToNumber());
        EXPECT_TRUE(table.get("width").convertsToNumber());
        // Lua's conversion skips the spaces around the number and accepts the hexadecimal prefix,
        // so " 0x10 " is 16.
        EXPECT_EQ(table.get("width").toInteger(), 16);
        EXPECT_FALSE(table.get("height").convertsToNumber());
        EXPECT_FALSE(table.get("flag").convertsToNumber());
        EXPECT_FALSE(table.get("missing").convertsToNumber());
        EXPECT_FALSE(luaRef().convertsToNumber());
        luaRef moved = std::move(table);
        EXPECT_TRUE(moved.isTable());
        // A moved-from reference may still be used: it is nil.
        EXPECT_TRUE(table.isNil());
        EXPECT_EQ(lua_gettop(L), 0);
    }
    lua_close(L);
}

// Nil is a value: a reference without a state, one made nil in a state and
// one that took a nil value behave alike, and none of them touches null.
TEST(luaRefTest, EmptyReferencesAreNilEverywhere)
{
    lua_State* L = luaL_newstate();
    {
        lua_pushnil(L);
        const luaRef takenNil = luaRef::pop(L);
        const luaRef madeNil(L);
        const luaRef stateless;
        luaRef movedFrom = luaRef::newTable(L);
        const luaRef movedTo = std::move(movedFrom);
        const luaRef copiedStateless = stateless;
        // Holds a reference and not a copy, so each row looks at the very object made above; a
        // copy of movedFrom would test copying instead.
        struct Case { const char* name; const luaRef& ref; };
        const Case cases[] = {
            {"taken nil", takenNil}, {"luaRef(L)", madeNil}, {"default-built", stateless},
            {"moved from", movedFrom}, {"copy of default-built", copiedStateless},
        };
        luaRef table = luaRef::newTable(L);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_FALSE(c.ref);
            EXPECT_TRUE(c.ref.isNil());
            EXPECT_EQ(c.ref.type(), LUA_TNIL);
            EXPECT_EQ(c.ref.toString(), "");
            EXPECT_EQ(c.ref.toInteger(), 0);
            EXPECT_FALSE(c.ref.toBoolean());
            EXPECT_TRUE(c.ref.get("k").isNil());

            // The target state is a parameter because a default-built reference has none of its
            // own to push to.
            c.ref.push(L);
            EXPECT_TRUE(lua_isnil(L, -1));
            lua_pop(L, 1);

            // Storing nil removes what the key held.
            table.set("k", std::string("v"));
            table.set("k", c.ref);
            EXPECT_TRUE(table.get("k").isNil());

            luaRef target = c.ref;
            target.set("k", 1); // not a table: nothing happens
            EXPECT_TRUE(target.isNil());

            // Every pairing is compared, each reference with itself included, so having a state or
            // not must make no difference to equality.
            for (const Case& other : cases)
                EXPECT_TRUE(c.ref == other.ref) << other.name;
            // Asked in both orders, so the nil reference is once the left and once the right
            // operand.
            EXPECT_TRUE(c.ref != table);
            EXPECT_TRUE(table != c.ref);
        }
        EXPECT_TRUE(movedTo.isTable());
        EXPECT_TRUE(bool(movedTo));
        EXPECT_EQ(lua_gettop(L), 0);
    }
    lua_close(L);
}

TEST(luaRefTest, EqualityIsRawIdentity)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // The two tables share an __eq that raises an error. Lua's own == would call it for a and b,
    // so a comparison that is not raw could not pass unnoticed.
    ASSERT_EQ(luaL_dostring(L, "mt = {__eq = function() error('never asked') end} "
                               "a = setmetatable({}, mt) b = setmetatable({}, mt) s = 'x'"), 0);
    {
        const luaRef a = luaRef::global(L, "a");
        const luaRef b = luaRef::global(L, "b");
        // Two separate references to one table are equal, so it is the held values that are
        // compared and not the references.
        EXPECT_TRUE(a == luaRef::global(L, "a"));
        EXPECT_TRUE(a != b);
        EXPECT_TRUE(luaRef::global(L, "s") == luaRef::global(L, "s"));
        luaRef zero = luaRef::newTable(L);
        zero.set("n", 0);
        zero.set("f", false);
        // Only nil makes a reference false. A held 0 or false is still a value, and the two differ
        // from each other by type.
        EXPECT_TRUE(bool(zero.get("n")));
        EXPECT_TRUE(bool(zero.get("f")));
        EXPECT_FALSE(zero.get("n") == zero.get("f"));
        EXPECT_EQ(lua_gettop(L), 0);
    }
    lua_close(L);
}
}
