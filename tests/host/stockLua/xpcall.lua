-- Message handlers: tracebacks, the levels they see, and what they may be.
local function deepest() error("deep") end
local function middle() deepest() end
local function outer() middle() end
print(xpcall(outer, debug.traceback))
print(xpcall(function() local t = nil return t.x end, debug.traceback))
local function where(message)
    local info = debug.getinfo(2, "Sl")
    local name = info.short_src:match("[^/]*$")
    return message .. " @" .. info.what .. " " .. name .. ":" .. info.currentline
end
print(xpcall(function() local t = nil return t.x end, where))
print(xpcall(function() error("raised") end, where))
print(xpcall(function() error("raised", 2) end, where))
print(xpcall(deepest, function(m) return debug.getinfo(3, "n") and debug.getinfo(3, "n").name or "none" end))
local levels = {}
print(xpcall(outer, function(m)
    for level = 1, 8 do
        local info = debug.getinfo(level, "Sn")
        if not info then break end
        levels[#levels + 1] = level .. "=" .. info.what .. ":" .. tostring(info.name)
    end
    return "counted"
end))
print(table.concat(levels, " "))
local callable = setmetatable({}, {__call = function(_, m) return "table handled " .. tostring(m) end})
print(xpcall(function() error("x") end, callable))
print(xpcall(function() return "no error" end, callable))
print(xpcall(function() error("x") end, 42))
print(xpcall(function() error("first") end, function(m) error("second") end))
print(xpcall(function() error({code = 7}) end, function(e) return type(e) .. e.code end))
print(pcall(xpcall))
print(pcall(xpcall, print))
print(select("#", xpcall(function() return 1, 2, 3 end, print)))
print(xpcall(function() return xpcall(function() error("inner") end, function(m) return "inner handler: " .. m end) end, debug.traceback))
print(xpcall(function() return pcall(error, "caught") end, debug.traceback))
print(debug.traceback("top"))
print(debug.traceback("level 2", 2))
local co = coroutine.create(function() error("in a coroutine") end)
print(coroutine.resume(co))
print(debug.traceback(co))
print(xpcall(function() coroutine.wrap(function() error("wrapped") end)() end, debug.traceback))
