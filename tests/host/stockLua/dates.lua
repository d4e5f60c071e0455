-- Dates in words and numbers, at fixed times in universal time.
local times = {0, 86400 * 45 + 3600 * 13 + 61, 951782400, 1234567890}
for _, t in ipairs(times) do
    print(os.date("!%A %a %B %b %d %m %Y %y %H %I %M %S %p %j %U %W %w", t))
    print(os.date("!%c|%x|%X|%D|%T|%%", t))
end
local d = os.date("!*t", 1234567890)
print(d.year, d.month, d.day, d.hour, d.min, d.sec, d.wday, d.yday, d.isdst)
print(os.time({year = 2009, month = 2, day = 13, hour = 12}) ~= nil, type(os.clock()))
