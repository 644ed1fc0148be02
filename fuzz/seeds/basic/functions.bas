function Fact(n)
  if n < 2 then
    return 1
  end if
  return n * Fact(n - 1)
end function
sub Show(x)
  dim y = x * 2
end sub
dim a = Fact(10)
Show a
while a > 0
  a = a - 1000000
wend
