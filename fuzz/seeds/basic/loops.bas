dim s, i
s = ""
for i = 1 to 10
  if i mod 2 = 0 then
    s = s & i
  elseif i = 3 then
    s = s + "x"
  else
    s += "y"
  end if
next
try
  s = 1 \ 0
catch
  s = ExceptionMessage
end try
