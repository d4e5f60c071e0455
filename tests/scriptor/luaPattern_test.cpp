// The guarded string library against Lua's own: the same results and the
// same errors for every pattern, and a bound on what the stock one would
// compute for hours.
#include "luaInterpreter.h"

#include <gtest/gtest.h>
#include <lua.hpp>
#include <string>

namespace {

// Runs `chunk`, which returns one value, and gives it as text: the value's
// tostring, or "error: " and the message.
std::string evaluate(luaInterpreter& lua, const std::string& chunk)
{
    // Each path below takes off the stack what it put there, so one interpreter can evaluate many
    // chunks in a row.
    lua_State* L = lua.state();
    if (luaL_loadstring(L, chunk.c_str()) != 0) {
        // Copied before the pop, because Lua may free a string once it is off the stack. The
        // prefix "compile: " keeps a chunk that does not parse apart from one that fails while
        // running.
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return "compile: " + error;
    }
    std::string error;
    if (!lua.call(0, 1, &error))
        return "error: " + error;
    // The value may be nil or a boolean, for which lua_tostring gives a null pointer, so Lua's own
    // tostring converts it first. lua_insert moves that function below the value, the order
    // lua_call needs.
    lua_getglobal(L, "tostring");
    lua_insert(L, -2);
    lua_call(L, 1, 1);
    std::string text = lua_tostring(L, -1);
    lua_pop(L, 1);
    return text;
}

// Each expression's results, joined by "|" so that every result counts.
const char* const expressions[] = {
    // find: positions, captures, plain searches, start positions
    "string.find('hello world', 'o w')",
    "string.find('hello world', 'o', 6)",
    "string.find('hello world', 'l+')",
    "string.find('hello', '')",
    "string.find('hello', '', 10)",
    "string.find('hello', 'l', -2)",
    "string.find('hello', 'l', -100)",
    "string.find('a.b', '.', 1, true)",
    "string.find('a+b', '+', 1, true)",
    "string.find('key = value', '(%w+)%s*=%s*(%w+)')",
    "string.find('abc', '^b')",
    "string.find('abc', 'c$')",
    "string.find('a$c', '$c')",
    "string.find('x\\0y', '%z')",
    "string.find('x\\0y', '\\0y', 1, true)",
    // match: classes, sets, quantifiers, anchors, captures
    "string.match('  trim me  ', '^%s*(.-)%s*$')",
    "string.match('2027-01-04', '(%d+)-(%d+)-(%d+)')",
    "string.match('ABCdef123', '%u+')",
    "string.match('ABCdef123', '%l+')",
    "string.match('ABCdef123', '[%a]+')",
    "string.match('ABCdef123', '[^%a]+')",
    "string.match('a-b_c', '[%w_-]+')",
    "string.match('x]y', '[]]')",
    "string.match('x^y', '[x^]+')",
    "string.match('hex ff1A', '%x+', 4)",
    "string.match('punct!?', '%p+')",
    "string.match('tab\\there', '%c')",
    "string.match('abc', '()b()')",
    "string.match('aaa', 'a-')",
    "string.match('aaa', 'a-$')",
    "string.match('aaab', 'a*b')",
    "string.match('b', 'a?b')",
    "string.match('ab', 'a?b')",
    "string.match('f(a(b)c)d', '%b()')",
    "string.match('THE (quick) fox', '%f[%a]%a+', 5)",
    "string.match('hello hello', '(h%a+) %1')",
    "string.match('abab', '((a)(b))%1')",
    "string.match('abc', '.-b')",
    "string.match('', '.*')",
    "string.match('x', 'y')",
    // gmatch and gsub
    "(function() local t = {} for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do t[#t + 1] = k .. v end return table.concat(t, ',') end)()",
    "(function() local t = {} for w in string.gmatch('one two  three', '%a*') do t[#t + 1] = '<' .. w .. '>' end return table.concat(t) end)()",
    "(function() local t = {} for w in string.gmatch('^a^a', '^a') do t[#t + 1] = w end return table.concat(t, ',') end)()",
    "string.gsub('hello world', 'o', '0')",
    "string.gsub('hello world', 'o', '0', 1)",
    "string.gsub('hello world', '(%w+)', '<%1>')",
    "string.gsub('hello', '', '-')",
    "string.gsub('abc', '%w', '%0%0')",
    "string.gsub('abc', '^.', 'X')",
    "string.gsub('$name is $age', '%$(%w+)', {name = 'Ann', age = 7})",
    "string.gsub('a b c', '%a', function(c) if c == 'b' then return false end return c:upper() end)",
    "string.gsub('x', 'x', '%%')",
    "string.gsub('x', 'x', 12)",
    "('method'):gsub('t', 'T')",
    "('x = 1'):match('(%w+) = (%w+)')",
    // errors
    "string.find('a', '%')",
    "string.find('a', '[a')",
    "string.find('a', '[a%')",
    "string.match('a', '(a')",
    "string.match('a', 'a)')",
    "string.match('a', '%1')",
    "string.match('aa', '(a)%2')",
    "string.match('a', '%b')",
    "string.match('a', '%fa')",
    "string.gsub('a', 'a', '%2')",
    "string.gsub('a', '(a', 'x')",
    "string.gsub('a', 'a', true)",
    "string.gsub('a', 'a', function() return {} end)",
    "string.find()",
    "string.find('a', {})",
    "string.match('x', string.rep('(x)', 33))",
    // rep and concat
    "string.rep('ab', 3)",
    "string.rep('ab', 0)",
    "string.rep('ab', -1)",
    "string.rep('', 100)",
    "string.rep()",
    "table.concat({1, 2, 'three'})",
    "table.concat({1, 2, 3}, ', ')",
    "table.concat({1, 2, 3}, ', ', 2)",
    "table.concat({1, 2, 3}, ', ', 2, 3)",
    "table.concat({1, 2, 3}, ', ', 3, 2)",
    "table.concat({})",
    "table.concat({1, {}, 3})",
    "table.concat({1, 2}, '', 1, 3)",
    "table.concat('x')",
};

// No expected value is written down: the unguarded interpreter computes each one, so a new
// expression needs only a new row in the table.
TEST(luaPattern, givesWhatLuasOwnStringLibraryGives)
{
    luaInterpreter guarded;
    luaInterpreter stock(luaLimits(), luaInterpreter::unguarded);
    for (const char* expression : expressions) {
        // pcall's flag is r[1], so the results start at index 2. Each one is written with its
        // type, which keeps the number 12 apart from the string '12': finding 'o w' in 'hello
        // world' gives "number:5|number:7". A failing expression gives its message instead, so
        // error texts are compared as well.
        const std::string chunk = "local r = {pcall(function() return " + std::string(expression)
            + " end)}\n"
              "if not r[1] then return 'error: ' .. tostring(r[2]) end\n"
              "for i = 2, #r do r[i] = type(r[i]) .. ':' .. tostring(r[i]) end\n"
              "return table.concat(r, '|', 2)";
        const std::string expected = evaluate(stock, chunk);
        // Both sides run the very same chunk, so a position inside an error message agrees too.
        EXPECT_EQ(evaluate(guarded, chunk), expected) << expression;
    }
}

// Patterns and builds that run in C for minutes or hours are stopped at the
// budget, as a loop of the script is; the script goes on afterwards.
TEST(luaPattern, aLongMatchOrBuildIsStoppedAtTheBudget)
{
    // The cap of 1 << 30 = 1073741824 bytes leaves room for the strings of 100000000 bytes in the
    // "rep" case, so that the time limit is what ends these chunks.
    luaLimits limits;
    limits.timeLimitMs = 100;
    limits.memoryLimit = std::size_t(1) << 30;
    luaInterpreter lua(limits);
    // The subjects hold no 'b', so a pattern can fail only after its '.-' items have tried their
    // ways to share out 30000 characters. In the plain search the needle is 500001 long and fits
    // at 500000 places, and at each one 500000 characters agree before the last differs. The
    // "caught" case would try for ever if pcall could keep the stop from ending the script.
    const struct
    {
        const char* name;
        const char* chunk;
    } cases[] = {
        {"find", "return string.find(string.rep('a', 30000), '.-.-.-.-.-.-.-b')"},
        {"match", "return string.match(string.rep('a', 30000), '(.-)(.-)(.-)(.-)(.-)b')"},
        {"gmatch", "for x in string.gmatch(string.rep('a', 30000), '.-.-.-.-.-b') do end return 1"},
        {"gsub", "return string.gsub(string.rep('a', 30000), '.-.-.-.-.-b', '')"},
        {"plain find of a long needle", "local s = string.rep('a', 1000000) "
                                        "return s:find(string.rep('a', 500000) .. 'b', 1, true)"},
        {"caught and tried again", "while true do pcall(string.find, string.rep('a', 30000), '.-.-.-.-.-b') end"},
        {"rep", "local t = {} for i = 1, 1000 do t[i] = string.rep('x', 100000000) end return #t"},
        {"concat", "local t = {} for i = 1, 200000 do t[i] = 'x' end "
                   "while true do local s = table.concat(t) end"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // All cases share one interpreter, so each also starts from what the stop before it left
        // behind.
        const std::string result = evaluate(lua, k.chunk);
        // Searches for the words, because evaluate() puts "error: " in front and Lua may add a
        // position.
        EXPECT_NE(result.find("script ran longer than 100 ms"), std::string::npos) << result;
        // Has to be read before the next evaluate(): that call ends normally and must turn the
        // flag off again, as the last check of the loop shows.
        EXPECT_TRUE(lua.stoppedAtLimit());
        // The 'h' is the 7th character of 'still here'. find also returns the end and the capture,
        // but evaluate() asks for one result and gets the start.
        EXPECT_EQ(evaluate(lua, "return string.find('still here', 'h(e+)')"), "7");
        EXPECT_FALSE(lua.stoppedAtLimit());
    }
}

// A pattern of thousands of items fails as a Lua error instead of running
// out of the thread's stack.
TEST(luaPattern, aPatternTooDeepIsAnError)
{
    // Has default limits, so it is the depth of the pattern and not a tight budget that is tested.
    luaInterpreter lua;
    // pcall returns false and the message; select(2, ...) passes on the message alone, and without
    // a position in front.
    EXPECT_EQ(evaluate(lua, "return select(2, pcall(string.match, string.rep('a', 100000), string.rep('a?', 100000)))"),
              "pattern too complex");
    // The other side of the bound: 1000 optional items must still match, each taking one 'a'. The
    // limit on depth may lie anywhere between this and the 100000 items refused above.
    EXPECT_EQ(evaluate(lua, "return #string.match(string.rep('a', 1000), string.rep('a?', 1000))"), "1000");
}

} // namespace
