-- A script's own debug hooks.
print(debug.gethook())
local events = {}
debug.sethook(function(event, line) events[#events + 1] = event .. ":" .. tostring(line) end, "l")
local x = 1
x = x + 1
debug.sethook()
print(table.concat(events, " "))
print(debug.gethook())
local f = function() end
debug.sethook(f, "crl", 7)
local hook, mask, count = debug.gethook()
debug.sethook()
print(hook == f, mask, count)
debug.sethook(f, "")
hook, mask, count = debug.gethook()
debug.sethook()
print(hook == f, mask, count)
debug.sethook(f, "", -5)
hook, mask, count = debug.gethook()
debug.sethook()
print(hook == f, mask, count)
for _, n in ipairs({1, 3, 100, 4999, 5000, 5001, 7919, 12345}) do
    local counted = 0
    debug.sethook(function(event) counted = counted + 1 end, "", n)
    local s = 0
    for i = 1, 20000 do s = s + i end
    debug.sethook()
    print("count", n, counted)
end
local calls = {}
local function leaf() return 1 end
local function tail() return leaf() end
debug.sethook(function(event) calls[#calls + 1] = event end, "cr")
tail()
debug.sethook()
print(table.concat(calls, " "))
local co = coroutine.create(function()
    local h, m, c = debug.gethook()
    print("inside", type(h), m, c)
    coroutine.yield()
end)
debug.sethook(co, f, "l", 3)
hook, mask, count = debug.gethook(co)
print(hook == f, mask, count)
print(type(debug.gethook()), select(2, debug.gethook()))
coroutine.resume(co)
debug.sethook(co)
print(debug.gethook(co))
debug.sethook(function() end, "l")
local made = coroutine.create(function() local h, m, c = debug.gethook() print("made after", type(h), m, c) end)
debug.sethook()
coroutine.resume(made)
print(pcall(debug.sethook, print))
print(pcall(debug.sethook, 1, "l"))
print(pcall(debug.sethook, print, "l", "x"))
local lines = {}
debug.sethook(function(event, line)
    local info = debug.getinfo(2, "Sl")
    lines[#lines + 1] = info.what .. ":" .. line .. "=" .. info.currentline
end, "l")
local y = 2
y = y * 3
debug.sethook()
print(table.concat(lines, " "))
print(debug.gethook())
