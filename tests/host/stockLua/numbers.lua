-- Numbers written and read, as text and in arithmetic.
print(1.5, -0.25, 1e100, 2^53, 2^63, 1e15, 1e16, 123456789012345678, 1/3, math.pi)
print(tostring(1.5), 3 / 2 .. "", 10 / 4, -0.0, 1 / 0, -1 / 0, math.huge)
print(string.format("%f|%g|%e|%.3f|%5.2f|%G|%E|%10.4g", 0.5, 0.5, 12345.678, 2 / 3, -0.5, 1e-10, 1e300, 1234.5678))
print(string.format("%d|%5d|%-5d|%x|%X|%o|%c|%q|%s", 42.9, -7, 3, 255, 255, 8, 65, "1.5", 1.5))
print(tonumber("1.5"), tonumber("1,5"), tonumber(" 2.5e3 "), tonumber("0x10"), tonumber("1e"), tonumber(".5"), tonumber("5."))
print(tonumber("ff", 16), tonumber("z", 36), tonumber("7", 8), tonumber("1.5", 10))
print("1.5" * 2, "0.5" + "0.25", "10" / "4", "3" ^ "0.5", -"2.5", "1e2" % 7)
print(pcall(function() return "1,5" * 2 end))
print(math.floor(2.5), math.ceil(-2.5), math.fmod(7.5, 2), math.modf(3.75), math.sqrt(2), math.log10(1000))
print(string.rep("=", 3), #tostring(0.1), 0.1 + 0.2, 0.1 + 0.2 == 0.3, 100000000000000, 1e14 + 0.5)
print(loadstring("return 1.5 + 2.25")(), loadstring("return 0x1F, 1e-2, 3.")())
local t = {}
for i = 1, 5 do t[i] = i / 4 end
print(table.concat(t, ";"))
io.write(1.25, " ", 2, " ", -3.5e-7, "\n")
print(("%5.1f"):format(99.95), ("%.14g"):format(0.1), ("%.0f"):format(0.5), ("%.0f"):format(1.5))
print(tostring(1e308 * 10), tostring(-(0 / 0)) == tostring(0 / 0) or "nan differs")
