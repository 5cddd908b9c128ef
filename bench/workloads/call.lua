local function step(x)
   return x + 1
end
local s = 0
for i = 1, 20000000 do
   s = step(s)
end
io.write(s)
