/*
 * Matches Lua patterns by backtracking and builds the string and table functions on top, so that a
 * long run hands control to a check now and then. A library function reads its arguments, makes a
 * luaPattern on the stack and calls matchAt for one start after another. matchAt goes through
 * match into matchHere, which walks the pattern and calls match again wherever a choice may have
 * to be undone. The captures of a successful attempt stay in the matcher until the next matchAt,
 * so they must be pushed before it. The check travels as the first upvalue of each closure.
 */
#include "luaPattern.h"

#include <cctype>
#include <algorithm>
#include <cstring>
#include <lua.hpp>

namespace {
const char escape = '%';
const char specials[] = "^$*+?.([%-";

// The ctype functions take only values of unsigned char or EOF, and a plain char may be negative
// for bytes above 127. Set ranges also compare in this unsigned order.
unsigned char uchar(char c)
{
    return static_cast<unsigned char>(c);
}
}

// The subject is pointed to, not copied, so its Lua string must stay reachable (as an argument or
// an upvalue) for as long as the matcher is used.
luaPattern::luaPattern(lua_State* state, const char* subject, std::size_t length, const char* pattern,
                       void (*check)(lua_State*))
    : m_state(state), m_subject(subject), m_end(subject + length), m_check(check)
{
    (void)pattern;
}

// The count is not reset by matchAt: many short attempts at successive starts add up to a check
// just as one long attempt does.
void luaPattern::step()
{
    if (++m_steps >= stepsPerCheck) {
        m_steps = 0;
        if (m_check)
            m_check(m_state);
    }
}

const char* luaPattern::matchAt(const char* s, const char* p)
{
    m_level = 0;
    m_depth = 0;
    return match(s, p);
}

// Turns the digit of a back reference into an index: '%1' gives 0, while '%0' gives -1 and raises.
// A capture still open cannot be referred to, so '(a%1)' raises too.
int luaPattern::checkCapture(int l)
{
    l -= '1';
    if (l < 0 || l >= m_level || m_capture[l].length == unfinished)
        return luaL_error(m_state, "invalid capture index");
    return l;
}

// Finds the innermost capture still open. Closing does not lower m_level, so closed ones are
// stepped over: in '(a(b)c)' the first ')' closes index 1, the second index 0.
int luaPattern::captureToClose()
{
    int level = m_level;
    for (level--; level >= 0; level--) {
        if (m_capture[level].length == unfinished)
            return level;
    }
    return luaL_error(m_state, "invalid pattern capture");
}

// The end of the single-character class that starts at `p`.
const char* luaPattern::classEnd(const char* p)
{
    switch (*p++) {
    case escape:
        if (*p == '\0')
            luaL_error(m_state, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^')
            p++;
        // In '[]]' the body runs once before the first test, which takes the first ']' as a member
        // and stops at the second.
        do { // the first ']' after '[' or '[^' is a member, not the end
            if (*p == '\0')
                luaL_error(m_state, "malformed pattern (missing ']')");
            // An escaped character is skipped with its '%', so the ']' in '[a%]]' does not end the
            // set.
            if (*(p++) == escape && *p != '\0')
                p++;
        } while (*p != ']');
        return p + 1;
    default:
        return p;
    }
}

// The ctype calls follow the calling thread's locale, so what counts as a letter depends on the
// luaLocale entry in force.
bool luaPattern::classMatch(int c, int cl)
{
    bool result;
    switch (std::tolower(cl)) {
    case 'a': result = std::isalpha(c); break;
    case 'c': result = std::iscntrl(c); break;
    case 'd': result = std::isdigit(c); break;
    case 'l': result = std::islower(c); break;
    case 'p': result = std::ispunct(c); break;
    case 's': result = std::isspace(c); break;
    case 'u': result = std::isupper(c); break;
    case 'w': result = std::isalnum(c); break;
    case 'x': result = std::isxdigit(c); break;
    case 'z': result = (c == 0); break;
    // Not a class letter: the escaped character stands for itself, as '%.' does for a dot.
    default: return cl == c;
    }
    // A capital letter means the complement: for '%D' the test is isdigit, and its answer is
    // turned round.
    return std::islower(cl) ? result : !result;
}

// Whether `c` is in the set from '[' at `p` to its ']' at `ec`.
bool luaPattern::setMatch(int c, const char* p, const char* ec)
{
    bool member = true;
    // With '^' the answers swap: a hit returns false and running through the whole set returns
    // true.
    if (*(p + 1) == '^') {
        member = false;
        p++;
    }
    while (++p < ec) {
        if (*p == escape) {
            p++;
            // Here a '-' after the class is not a range: in '[%a-z]' the members are the letters,
            // '-' and 'z'.
            if (classMatch(c, uchar(*p)))
                return member;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            p += 2;
            if (uchar(*(p - 2)) <= c && c <= uchar(*p))
                return member;
        } else if (uchar(*p) == c) {
            return member;
        }
    }
    return !member;
}

bool luaPattern::singleMatch(int c, const char* p, const char* ep) const
{
    switch (*p) {
    case '.': return true;
    case escape: return classMatch(c, uchar(*(p + 1)));
    // ep is just past the set, so ep - 1 is its closing ']', the end setMatch expects.
    case '[': return setMatch(c, p, ep - 1);
    default: return uchar(*p) == c;
    }
}

// Handles '%bxy', with p at x. On '(a(b)c)d' with '%b()' the depth goes 1, 2, 1, 0 and the result
// points at 'd'. Null when the subject ends before the depth returns to 0.
const char* luaPattern::matchBalance(const char* s, const char* p)
{
    if (*p == '\0' || *(p + 1) == '\0')
        luaL_error(m_state, "unbalanced pattern");
    if (s >= m_end || *s != *p)
        return nullptr;
    const char open = *p, close = *(p + 1);
    int depth = 1;
    while (++s < m_end) {
        step();
        // The closing character is tested first, so when both are the same the next occurrence
        // ends the match instead of nesting.
        if (*s == close) {
            if (--depth == 0)
                return s + 1;
        } else if (*s == open) {
            depth++;
        }
    }
    return nullptr;
}

// Takes as many repetitions as fit, then gives them back one by one until the rest of the pattern
// (after the suffix at ep) matches. For 'a*ab' on 'aaab' the run is 3; the rest fails there and
// matches after 2. Zero repetitions are tried last.
const char* luaPattern::maxExpand(const char* s, const char* p, const char* ep)
{
    std::ptrdiff_t i = 0;
    while (s + i < m_end && singleMatch(uchar(s[i]), p, ep)) {
        step();
        i++;
    }
    // Tries the longest run first, then one shorter each time.
    for (; i >= 0; i--) {
        step();
        if (const char* result = match(s + i, ep + 1))
            return result;
    }
    return nullptr;
}

// The reverse of maxExpand: tries the rest of the pattern first and takes one more character only
// when that fails. '.-b' on 'aab' fails at 0 and 1 and matches at 2.
const char* luaPattern::minExpand(const char* s, const char* p, const char* ep)
{
    for (;;) {
        step();
        if (const char* result = match(s, ep + 1))
            return result;
        if (s < m_end && singleMatch(uchar(*s), p, ep))
            s++;
        else
            return nullptr;
    }
}

// Opens a capture and matches the rest of the pattern inside this call, so a failure further on
// comes back here and the slot is freed for the next alternative. `what` is unfinished for '(' and
// position for '()', which needs no closing.
const char* luaPattern::startCapture(const char* s, const char* p, std::ptrdiff_t what)
{
    if (m_level >= maxCaptures)
        luaL_error(m_state, "too many captures");
    m_capture[m_level].init = s;
    m_capture[m_level].length = what;
    m_level++;
    const char* result = match(s, p);
    if (!result)
        m_level--; // undo the capture
    return result;
}

const char* luaPattern::endCapture(const char* s, const char* p)
{
    const int l = captureToClose();
    m_capture[l].length = s - m_capture[l].init;
    const char* result = match(s, p);
    // The rest failed, so the capture is open again: an earlier choice may now close it at another
    // place.
    if (!result)
        m_capture[l].length = unfinished;
    return result;
}

const char* luaPattern::matchCapture(const char* s, int l)
{
    l = checkCapture(l);
    // A position capture has length -2, which becomes a huge size here: the length test below
    // fails and a back reference to one never matches.
    const std::size_t length = std::size_t(m_capture[l].length);
    if (std::size_t(m_end - s) >= length && std::memcmp(m_capture[l].init, s, length) == 0)
        return s + length;
    return nullptr;
}

// A Lua error leaves by longjmp, past any C++ destructor: the depth is
// counted by hand, and matchAt starts it afresh.
const char* luaPattern::match(const char* s, const char* p)
{
    // The depth counts nested calls, not calls in all, since each return takes its own off. Plain
    // characters do not add to it, as matchHere loops over them.
    if (++m_depth > deepestRecursion)
        luaL_error(m_state, "pattern too complex");
    const char* result = matchHere(s, p);
    --m_depth;
    return result;
}

const char* luaPattern::matchHere(const char* s, const char* p)
{
    for (;;) { // a loop where the rest of the pattern would be a tail call
        step();
        switch (*p) {
        case '(':
            if (*(p + 1) == ')')
                return startCapture(s, p + 2, position);
            return startCapture(s, p + 1, unfinished);
        case ')':
            return endCapture(s, p + 1);
        // The whole pattern is used up, so s is the end of the match. The pattern ends at its
        // first zero byte, but the subject may contain zeros, which '%z' matches.
        case '\0':
            return s;
        case '$':
            // '$' is an anchor only as the last character; elsewhere it goes on below as an
            // ordinary one.
            if (*(p + 1) == '\0')
                return s == m_end ? s : nullptr;
            break;
        case escape:
            if (*(p + 1) == 'b') {
                s = matchBalance(s, p + 2);
                if (!s)
                    return nullptr;
                // Past '%', 'b' and the two delimiters.
                p += 4;
                continue;
            }
            if (*(p + 1) == 'f') {
                p += 2;
                if (*p != '[')
                    luaL_error(m_state, "missing '[' after '%%f' in pattern");
                const char* ep = classEnd(p);
                // Both ends of the subject count as a zero byte, so '%f[%w]' can match before the
                // first letter and '%f[%W]' after the last. The frontier takes no characters: only
                // p moves on.
                const char previous = s == m_subject ? '\0' : *(s - 1);
                const char current = s < m_end ? *s : '\0';
                if (setMatch(uchar(previous), p, ep - 1) || !setMatch(uchar(current), p, ep - 1))
                    return nullptr;
                p = ep;
                continue;
            }
            if (std::isdigit(uchar(*(p + 1)))) {
                s = matchCapture(s, uchar(*(p + 1)));
                if (!s)
                    return nullptr;
                p += 2;
                continue;
            }
            break;
        default:
            break;
        }
        // A single-character class, perhaps with its repetition.
        const char* ep = classEnd(p);
        // False at the end of the subject, where the repetitions '?', '*' and '-' can still match
        // nothing.
        const bool matched = s < m_end && singleMatch(uchar(*s), p, ep);
        switch (*ep) {
        case '?':
            // Tries with the character first; if the rest fails after it, the loop goes on without
            // it from the same s.
            if (matched) {
                if (const char* result = match(s + 1, ep + 1))
                    return result;
            }
            p = ep + 1;
            continue;
        case '*':
            return maxExpand(s, p, ep);
        case '+':
            // One occurrence is required, so it is taken here and maxExpand may then give back
            // only the ones after it.
            return matched ? maxExpand(s + 1, p, ep) : nullptr;
        case '-':
            return minExpand(s, p, ep);
        default:
            if (!matched)
                return nullptr;
            s++;
            p = ep;
            continue;
        }
    }
}

void luaPattern::pushCapture(int i, const char* s, const char* e)
{
    // A pattern without captures has its whole match as capture 0, which is why '%1' in a gsub
    // replacement works without parentheses.
    if (i >= m_level) {
        if (i == 0)
            lua_pushlstring(m_state, s, std::size_t(e - s));
        else
            luaL_error(m_state, "invalid capture index");
        return;
    }
    const std::ptrdiff_t length = m_capture[i].length;
    // Reached when the pattern ended with a '(' never closed, as in '(a'.
    if (length == unfinished)
        luaL_error(m_state, "unfinished capture");
    if (length == position)
        lua_pushinteger(m_state, m_capture[i].init - m_subject + 1);
    else
        lua_pushlstring(m_state, m_capture[i].init, std::size_t(length));
}

int luaPattern::pushCaptures(const char* s, const char* e)
{
    // find passes a null s: it returns the two positions already, so without captures nothing is
    // added.
    const int levels = (m_level == 0 && s) ? 1 : m_level;
    luaL_checkstack(m_state, levels, "too many captures");
    for (int i = 0; i < levels; i++)
        pushCapture(i, s, e);
    return levels;
}

namespace {

// The guard's check, kept in the library's closures as an upvalue.
using checkFunction = void (*)(lua_State*);
checkFunction checkOf(lua_State* L)
{
    return reinterpret_cast<checkFunction>(lua_touserdata(L, lua_upvalueindex(1)));
}

// A negative position counts from the end: with length 5, -1 becomes 5 and -9 becomes 0, which the
// caller moves to the start.
std::ptrdiff_t relativePosition(std::ptrdiff_t pos, std::size_t length)
{
    if (pos < 0)
        pos += std::ptrdiff_t(length) + 1;
    return pos >= 0 ? pos : 0;
}

// Bytes compared or built between two checks of the guard.
constexpr std::size_t bytesPerCheck = std::size_t(1) << 20;

// Plain search for `needle` in `haystack`; a long needle on a long haystack
// compares for long, so the guard is checked as it goes.
const char* findPlain(lua_State* L, void (*check)(lua_State*), const char* haystack, std::size_t length,
                      const char* needle, std::size_t needleLength)
{
    if (needleLength == 0)
        return haystack;
    if (needleLength > length)
        return nullptr;
    const char* last = haystack + (length - needleLength);
    std::size_t compared = 0;
    for (const char* at = haystack; at <= last; ++at) {
        // memchr jumps to the next place where the first byte fits. The count reaches up to
        // `last`, so a whole needle still fits in the haystack wherever memcmp runs.
        at = static_cast<const char*>(std::memchr(at, *needle, std::size_t(last - at) + 1));
        if (!at)
            return nullptr;
        if (std::memcmp(at + 1, needle + 1, needleLength - 1) == 0)
            return at;
        // A needle of 1000 bytes brings the check after 1049 failed candidates.
        compared += needleLength;
        if (compared >= bytesPerCheck) {
            compared = 0;
            check(L);
        }
    }
    return nullptr;
}

int findOrMatch(lua_State* L, bool find)
{
    std::size_t length = 0, patternLength = 0;
    const char* s = luaL_checklstring(L, 1, &length);
    const char* p = luaL_checklstring(L, 2, &patternLength);
    std::ptrdiff_t init = relativePosition(luaL_optinteger(L, 3, 1), length) - 1;
    if (init < 0)
        init = 0;
    else if (std::size_t(init) > length)
        init = std::ptrdiff_t(length);
    // Without special characters a pattern matches only itself, so the plain search gives the same
    // answer without the matcher.
    if (find && (lua_toboolean(L, 4) || std::strpbrk(p, specials) == nullptr)) {
        if (const char* at = findPlain(L, checkOf(L), s + init, length - std::size_t(init), p, patternLength)) {
            lua_pushinteger(L, at - s + 1);
            lua_pushinteger(L, at - s + std::ptrdiff_t(patternLength));
            return 2;
        }
    } else {
        const bool anchor = *p == '^';
        if (anchor)
            p++;
        luaPattern matcher(L, s, length, p, checkOf(L));
        const char* s1 = s + init;
        do {
            if (const char* e = matcher.matchAt(s1, p)) {
                if (find) {
                    lua_pushinteger(L, s1 - s + 1);
                    lua_pushinteger(L, e - s);
                    return matcher.pushCaptures(nullptr, nullptr) + 2;
                }
                return matcher.pushCaptures(s1, e);
            }
        } while (s1++ < matcher.subjectEnd() && !anchor);
    }
    lua_pushnil(L);
    return 1;
}

int stringFind(lua_State* L)
{
    return findOrMatch(L, true);
}

int stringMatch(lua_State* L)
{
    return findOrMatch(L, false);
}

// One step of the iterator. Upvalues 2 and 3 are the subject and pattern, and 4 is the offset to
// go on from, kept between calls. A leading '^' is not taken off here, so it matches a literal
// '^'.
int gmatchNext(lua_State* L)
{
    std::size_t length = 0;
    const char* s = lua_tolstring(L, lua_upvalueindex(2), &length);
    const char* p = lua_tostring(L, lua_upvalueindex(3));
    luaPattern matcher(L, s, length, p, checkOf(L));
    for (const char* src = s + std::size_t(lua_tointeger(L, lua_upvalueindex(4))); src <= matcher.subjectEnd(); src++) {
        if (const char* e = matcher.matchAt(src, p)) {
            lua_Integer next = e - s;
            if (e == src)
                next++; // an empty match: on by one at least
            lua_pushinteger(L, next);
            lua_replace(L, lua_upvalueindex(4));
            return matcher.pushCaptures(src, e);
        }
    }
    // Returning nothing ends the generic for loop.
    return 0;
}

int stringGmatch(lua_State* L)
{
    // A number argument is converted to a string in place, so the closure below keeps real strings
    // and gmatchNext's pointers stay valid.
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    // Moves the check under the two strings, so the upvalues are check, subject, pattern, offset
    // and checkOf finds its own at 1.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, &gmatchNext, 4);
    return 1;
}

void addReplacementText(luaPattern& matcher, lua_State* L, luaL_Buffer* b, const char* s, const char* e)
{
    std::size_t length = 0;
    const char* text = lua_tolstring(L, 3, &length);
    for (std::size_t i = 0; i < length; i++) {
        if (text[i] != escape) {
            luaL_addchar(b, text[i]);
            continue;
        }
        i++; // the escape itself
        if (!std::isdigit(uchar(text[i]))) {
            luaL_addchar(b, text[i]);
        } else if (text[i] == '0') {
            luaL_addlstring(b, s, std::size_t(e - s));
        } else {
            // '%1' is capture 0. The pushed value goes straight from the top of the stack into the
            // buffer, which needs the stack level otherwise unchanged.
            matcher.pushCapture(text[i] - '1', s, e);
            luaL_addvalue(b);
        }
    }
}

void addReplacement(luaPattern& matcher, lua_State* L, luaL_Buffer* b, const char* s, const char* e)
{
    switch (lua_type(L, 3)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
        addReplacementText(matcher, L, b, s, e);
        return;
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        const int n = matcher.pushCaptures(s, e);
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        // The key is the first capture, or the whole match when there are none. lua_gettable below
        // honours an __index metamethod, which may run script code.
        matcher.pushCapture(0, s, e);
        lua_gettable(L, 3);
        break;
    }
    if (!lua_toboolean(L, -1)) { // nil or false: the text stays as it was
        lua_pop(L, 1);
        lua_pushlstring(L, s, std::size_t(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(b);
}

int stringGsub(lua_State* L)
{
    std::size_t length = 0;
    const char* src = luaL_checklstring(L, 1, &length);
    const char* p = luaL_checkstring(L, 2);
    const int replacement = lua_type(L, 3);
    // The default is the most matches possible, one at each character and one at the end: an empty
    // pattern on 'abc' matches 4 times.
    const int most = luaL_optint(L, 4, int(length + 1));
    const bool anchor = *p == '^';
    if (anchor)
        p++;
    luaL_argcheck(L,
                  replacement == LUA_TNUMBER || replacement == LUA_TSTRING || replacement == LUA_TFUNCTION
                      || replacement == LUA_TTABLE,
                  3, "string/function/table expected");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    luaPattern matcher(L, src, length, p, checkOf(L));
    int n = 0;
    while (n < most) {
        const char* e = matcher.matchAt(src, p);
        if (e) {
            n++;
            addReplacement(matcher, L, &b, src, e);
        }
        // After an empty match, or none, one character is copied and passed over, so the loop
        // always advances. '%w*' on 'abc' replaced by 'x' gives 'xx': once for 'abc', once for the
        // empty match at the end.
        if (e && e > src)
            src = e;
        else if (src < matcher.subjectEnd())
            luaL_addchar(&b, *src++);
        else
            break;
        if (anchor)
            break;
    }
    // What is left after the limit or an anchored attempt is copied unchanged.
    luaL_addlstring(&b, src, std::size_t(matcher.subjectEnd() - src));
    luaL_pushresult(&b);
    lua_pushinteger(L, n);
    return 2;
}

int stringRep(lua_State* L)
{
    std::size_t length = 0;
    const char* s = luaL_checklstring(L, 1, &length);
    int n = luaL_checkint(L, 2);
    const checkFunction check = checkOf(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    if (length == 0 || n <= 0) {
        luaL_pushresult(&b);
        return 1;
    }
    // A short text goes in blocks of many copies, not one copy at a time.
    // The block is plain stack memory: a Lua error here skips destructors.
    char block[4096];
    const char* piece = s;
    std::size_t copies = 1;
    // A text over half the block would fit only once, so it is added directly from s. For 3 bytes
    // and n = 3000 the block holds 1365 copies, and the loop adds 1365, 1365 and 270.
    if (length <= sizeof block / 2) {
        copies = std::min<std::size_t>(std::size_t(n), sizeof block / length);
        for (std::size_t i = 0; i < copies; ++i)
            std::memcpy(block + i * length, s, length);
        piece = block;
    }
    std::size_t left = std::size_t(n);
    std::size_t built = 0;
    while (left > 0) {
        const std::size_t now = std::min(left, copies);
        luaL_addlstring(&b, piece, now * length);
        left -= now;
        built += now * length;
        if (built >= bytesPerCheck) {
            built = 0;
            // The buffer may keep pieces on the Lua stack at this point, so the check must leave
            // the stack as it found it.
            check(L);
        }
    }
    luaL_pushresult(&b);
    return 1;
}

int tableConcat(lua_State* L)
{
    std::size_t separatorLength = 0;
    const char* separator = luaL_optlstring(L, 2, "", &separatorLength);
    luaL_checktype(L, 1, LUA_TTABLE);
    int i = luaL_optint(L, 3, 1);
    const int last = luaL_opt(L, luaL_checkint, 4, int(lua_objlen(L, 1)));
    const checkFunction check = checkOf(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    int pieces = 0;
    for (; i <= last; i++) {
        // Read raw, without metamethods. A nil in the range is an error, not a gap, whereas
        // numbers pass lua_isstring and are joined as text.
        lua_rawgeti(L, 1, i);
        if (!lua_isstring(L, -1))
            luaL_error(L, "invalid value (%s) at index %d in table for 'concat'", luaL_typename(L, -1), i);
        luaL_addvalue(&b);
        if (i != last)
            luaL_addlstring(&b, separator, separatorLength);
        // Counts elements, not bytes, so a table of many empty strings still reaches the check.
        if (++pieces >= luaPattern::stepsPerCheck) {
            pieces = 0;
            check(L);
        }
    }
    luaL_pushresult(&b);
    return 1;
}

// library[name] = a closure of `function` over the check.
void replace(lua_State* L, const char* library, const char* name, lua_CFunction function, checkFunction check)
{
    lua_getglobal(L, library);
    // A state without this library is left as it is.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushlightuserdata(L, reinterpret_cast<void*>(check));
    lua_pushcclosure(L, function, 1);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

} // namespace

// Call it once the string and table libraries are open: a library opened later would bring its
// stock functions back.
void luaGuardStringLibrary(lua_State* L, void (*check)(lua_State*))
{
    replace(L, "string", "find", &stringFind, check);
    replace(L, "string", "match", &stringMatch, check);
    replace(L, "string", "gmatch", &stringGmatch, check);
    replace(L, "string", "gsub", &stringGsub, check);
    replace(L, "string", "rep", &stringRep, check);
    replace(L, "table", "concat", &tableConcat, check);
}
