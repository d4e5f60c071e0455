// The one way into a Lua state: results, errors and what is left on the stack.
#include "luaInterpreter.h"

#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>
#include <lua.hpp>

namespace {

class luaInterpreterTest : public ::testing::Test
{
protected:
    // Pushes the global function `name` with one string argument above a
    // marker that the call must leave in place.
    void pushCall(const char* name, const char* argument)
    {
        lua_pushliteral(L, "marker");
        lua_getglobal(L, name);
        lua_pushstring(L, argument);
    }
    bool markerAlone() const { return lua_gettop(L) == 1 && lua_isstring(L, 1); }

    luaInterpreter lua;
    lua_State* L = lua.state();
};

TEST_F(luaInterpreterTest, StandardLibrariesAreOpen)
{
    ASSERT_EQ(luaL_dostring(L, "return type(string.format) .. type(table.concat) .. type(require)"), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "functionfunctionfunction");
}

TEST_F(luaInterpreterTest, ResultsTakeThePlaceOfFunctionAndArguments)
{
    ASSERT_EQ(luaL_dostring(L, "function twice(s) return s .. s, #s end"), 0);
    std::string error = "untouched";
    pushCall("twice", "ab");
    ASSERT_TRUE(lua.call(1, 1, &error));
    EXPECT_EQ(lua_gettop(L), 2);
    EXPECT_STREQ(lua_tostring(L, -1), "abab");
    EXPECT_EQ(error, "untouched");
    lua_settop(L, 0);

    pushCall("twice", "xyz");
    ASSERT_TRUE(lua.call(1, LUA_MULTRET, nullptr));
    EXPECT_EQ(lua_gettop(L), 3);
    EXPECT_EQ(lua_tointeger(L, -1), 3);
}

TEST_F(luaInterpreterTest, AnErrorLeavesTheStackAsItWasBelowTheFunction)
{
    ASSERT_EQ(luaL_dostring(L, "function fail(kind)\n"
                               "  if kind == 'table' then error({}) end\n"
                               "  if kind == 'number' then error(42, 0) end\n"
                               "  if kind == 'nil' then error() end\n"
                               "  error('went wrong: ' .. kind)\n"
                               "end\n"),
              0);
    struct Case { const char* kind; const char* message; };
    const Case cases[] = {
        {"text", "[string \"function fail(kind)...\"]:5: went wrong: text"},
        {"number", "42"},
        {"table", "(error object is a table value)"},
        {"nil", "(error object is a nil value)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::string error;
        pushCall("fail", c.kind);
        EXPECT_FALSE(lua.call(1, 1, &error));
        EXPECT_EQ(error, c.message);
        EXPECT_TRUE(markerAlone());
        lua_settop(L, 0);
    }
    pushCall("fail", "quiet");
    EXPECT_FALSE(lua.call(1, 1, nullptr));
    EXPECT_TRUE(markerAlone());
}

TEST_F(luaInterpreterTest, RunFileReportsLoadAndRunErrorsAlike)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto file = [&](const char* name, const QByteArray& text) {
        QFile out(folder.filePath(QLatin1String(name)));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        return folder.filePath(QLatin1String(name)).toStdString();
    };
    const std::string good = file("good.lua", "ran = true return 1, 2, 3\n");
    const std::string syntax = file("syntax.lua", "function (\n");
    const std::string fails = file("fails.lua", "error('at run time')\n");
    const std::string missing = folder.filePath(QStringLiteral("missing.lua")).toStdString();

    std::string error;
    lua_pushliteral(L, "marker");
    EXPECT_TRUE(lua.runFile(good.c_str(), &error));
    EXPECT_TRUE(markerAlone());
    lua_getglobal(L, "ran");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);

    EXPECT_FALSE(lua.runFile(syntax.c_str(), &error));
    EXPECT_EQ(error, syntax + ":1: '<name>' expected near '('");
    EXPECT_TRUE(markerAlone());
    EXPECT_FALSE(lua.runFile(fails.c_str(), &error));
    EXPECT_EQ(error, fails + ":1: at run time");
    EXPECT_TRUE(markerAlone());
    EXPECT_FALSE(lua.runFile(missing.c_str(), &error));
    EXPECT_EQ(error.rfind("cannot open " + missing + ": ", 0), 0u) << error; // then the system's reason
    EXPECT_TRUE(markerAlone());
}
}
