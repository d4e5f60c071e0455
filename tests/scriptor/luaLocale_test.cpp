// What a script sees of the locale, whatever the process's is: every entry
// into a state runs in the state's own locale, on any thread, and a script's
// os.setlocale changes its own later calls and nothing else.
#include "luaInterpreter.h"
#include "velk_processLocale.h"

#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>
#include <clocale>
#include <cstdio>
#include <lua.hpp>
#include <string>
#include <thread>

namespace {


// 1.5 as the process's own printf writes it.
std::string processNumber()
{
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    return text;
}

// What a script sees: its numbers, comparisons and characters in one line.
const char* const seen = "return tostring(1.5) .. ' ' .. tostring(tonumber('2.5')) .. ' ' .. tostring('a' < 'B')"
                         " .. ' ' .. ('i'):upper() .. ' ' .. string.format('%.2f', 0.25)";
const char* const inC = "1.5 2.5 false I 0.25";

// Runs `chunk` through call() and gives its one result as text, or the error.
std::string callChunk(luaInterpreter& lua, const char* chunk)
{
    lua_State* L = lua.state();
    if (luaL_loadstring(L, chunk) != 0)
        return "load failed";
    std::string error;
    if (!lua.call(0, 1, &error))
        return error;
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string result = text ? std::string(text, length) : "(no text)";
    lua_pop(L, 1);
    return result;
}

const char* const workstationLocales[] = {"de_DE.UTF-8", "tr_TR.UTF-8", "C.UTF-8"};

TEST(luaLocale, EveryEntryRunsInTheCLocaleWhateverTheProcesses)
{
    for (const char* name : workstationLocales) {
        SCOPED_TRACE(name);
        velk_processLocale process(name);
        ASSERT_TRUE(process.isSet()) << "the locale " << name << " is missing: tools/setup.sh makes it";
        const std::string processWrites = processNumber();
        luaInterpreter lua;
        lua_State* L = lua.state();

        EXPECT_EQ(callChunk(lua, seen), inC) << "call";

        QTemporaryDir dir;
        const std::string file = dir.filePath("chunk.lua").toStdString();
        QFile chunk(QString::fromStdString(file));
        ASSERT_TRUE(chunk.open(QIODevice::WriteOnly));
        chunk.write(QByteArray("fromFile = (function() ") + seen + " end)()\nfromFile = fromFile .. ' ' .. 0.5\n");
        chunk.close();
        std::string error;
        ASSERT_TRUE(lua.runFile(file.c_str(), &error)) << error;
        EXPECT_EQ(callChunk(lua, "return fromFile"), std::string(inC) + " 0.5") << "runFile";

        std::string inRecover;
        ASSERT_TRUE(lua.recover([&] {
            luaL_loadstring(L, seen);
            lua.callInRecover(0, 1);
            inRecover = lua_tostring(L, -1);
            lua_pop(L, 1);
        }));
        EXPECT_EQ(inRecover, inC) << "callInRecover";

        std::string onAnotherThread;
        std::thread([&] {
            luaInterpreter own;
            onAnotherThread = callChunk(own, seen);
        }).join();
        EXPECT_EQ(onAnotherThread, inC) << "a state of another thread";

        // The process and this thread were left as they were.
        EXPECT_EQ(processNumber(), processWrites);
        EXPECT_EQ(uselocale(nullptr), LC_GLOBAL_LOCALE);
        EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), name);
    }
}

TEST(luaLocale, AScriptsOwnChoiceHoldsForItsLaterCallsAndNothingElse)
{
    velk_processLocale process("C.UTF-8");
    ASSERT_TRUE(process.isSet());
    luaInterpreter chooser;
    luaInterpreter other;
    EXPECT_EQ(callChunk(chooser, "return os.setlocale('de_DE.UTF-8', 'numeric') .. ' ' .. tostring(1.5)"),
              "de_DE.UTF-8 1,5");
    EXPECT_EQ(processNumber(), "1.5");
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), "C.UTF-8");
    EXPECT_EQ(callChunk(other, seen), inC);
    EXPECT_EQ(callChunk(chooser, "return tostring(1.5) .. ' ' .. os.setlocale(nil, 'numeric') .. ' ' .. os.setlocale()"),
              "1,5 de_DE.UTF-8 LC_CTYPE=C;LC_NUMERIC=de_DE.UTF-8;LC_TIME=C;LC_COLLATE=C;LC_MONETARY=C;"
              "LC_MESSAGES=C;LC_PAPER=C;LC_NAME=C;LC_ADDRESS=C;LC_TELEPHONE=C;LC_MEASUREMENT=C;"
              "LC_IDENTIFICATION=C");
    EXPECT_EQ(callChunk(chooser, "return tostring(os.setlocale('no_SUCH.UTF-8')) .. ' ' .. tostring(1.5)"),
              "nil 1,5");
    EXPECT_EQ(callChunk(chooser, "return os.setlocale('C') .. ' ' .. tostring(1.5)"), "C 1.5");
    EXPECT_EQ(processNumber(), "1.5");
}

// A script's callback makes another state run its script (one control
// commands another): each runs in its own locale, and the first has its own
// back when the other returns.
TEST(luaLocale, NestedEntriesOfTwoStatesEachRunInTheirOwn)
{
    velk_processLocale process("tr_TR.UTF-8");
    ASSERT_TRUE(process.isSet());
    luaInterpreter outer;
    luaInterpreter inner;
    EXPECT_EQ(callChunk(inner, "return os.setlocale('de_DE.UTF-8', 'numeric')"), "de_DE.UTF-8");
    lua_State* L = outer.state();
    lua_pushlightuserdata(L, &inner);
    lua_pushcclosure(L, [](lua_State* state) {
        auto* other = static_cast<luaInterpreter*>(lua_touserdata(state, lua_upvalueindex(1)));
        const std::string result = callChunk(*other, "return tostring(1.5)");
        lua_pushlstring(state, result.data(), result.size());
        return 1;
    }, 1);
    lua_setglobal(L, "inner");
    EXPECT_EQ(callChunk(outer, "local there = inner() return there .. ' ' .. tostring(1.5) .. ' ' .. inner()"
                               " .. ' ' .. tostring(2.5)"),
              "1,5 1.5 1,5 2.5");
    EXPECT_EQ(processNumber(), "1,5");
    EXPECT_EQ(uselocale(nullptr), LC_GLOBAL_LOCALE);
}

} // namespace
