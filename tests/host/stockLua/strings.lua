-- Comparisons, sorting and character classes on bytes.
print("a" < "B", "B" < "a", "a" < "b", "Z" < "a", "i" < "I", "I" < "i", "" < "a", "abc" < "abd", "a\0b" < "a\0c")
local names = {"beta", "Alpha", "alpha", "Beta", "gamma", "Zeta", "i", "I", "ı", "İ", "ä", "a", "z", "_x", "10", "9"}
table.sort(names)
print(table.concat(names, " "))
print(("Istanbul iki IRMAK"):lower(), ("istanbul iki ırmak"):upper(), ("straße ÄÖÜ äöü"):upper(), ("ÄÖÜ"):lower())
local classes = {"%a", "%c", "%d", "%l", "%p", "%s", "%u", "%w", "%x"}
for _, class in ipairs(classes) do
    local n, bytes = 0, {}
    for b = 0, 255 do
        if string.char(b):find(class) then
            n = n + 1
            if b >= 128 then bytes[#bytes + 1] = b end
        end
    end
    print(class, n, table.concat(bytes, ","))
end
local upper, lower = {}, {}
for b = 128, 255 do
    local c = string.char(b)
    if c:upper() ~= c then upper[#upper + 1] = b end
    if c:lower() ~= c then lower[#lower + 1] = b end
end
print("upper", #upper, "lower", #lower)
print(("one Two THREE"):gsub("%u", "_"), ("x1 y22 z333"):gsub("%d+", "#"), ("  trim  "):match("^%s*(.-)%s*$"))
print(string.format("%q", "a\0b\n\"c\\"), ("%5.1s|"):format("abc"), ("abc"):byte(1, -1))
print(string.find("hello world", "o w"), string.find("a.b", ".", 1, true), ("key = value"):match("(%w+)%s*=%s*(%w+)"))
