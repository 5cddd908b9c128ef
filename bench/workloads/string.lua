local k, n, total = 0, 0, 0
local s, t = "", ""
for r = 1, 81 do
   t = t .. "abc"
end
for r = 1, 300000 do
   s = s .. "abc"
   if string.find(s, "abd", 1, true) then k = k + 1 end
   if s == t then
      n = n + 1
      s = ""
   end
   total = total + #s
end
io.write(k, " ", n, " ", total)
