local a = {}
for j = 1, 10000 do a[j] = 0 end
local total = 0
for r = 1, 3500 do
   for j = 1, 10000 do
      a[j] = j + r
   end
   local sum = 0
   for j = 1, 10000 do
      sum = sum + a[j]
   end
   total = (total + sum) % 1000000007
end
io.write(total)
