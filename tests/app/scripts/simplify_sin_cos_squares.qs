# Simplify joins c sin(u)^2 + c cos(u)^2 into c, whatever c and u, and leaves unequal
# coefficients as they are.
answer 813 1
menu 129 3
type "sin(x)^2+cos(x)^2"
menu 145 1
type "3*a*sin(2*t)^2+3*a*cos(2*t)^2+1"
menu 145 1
type "-sin(x+1)^2-cos(x+1)^2+sin(y)^2"
menu 145 1
type "2*sin(x)^2+cos(x)^2"
menu 136 7
menu 162 7
wait 3
choose-file simplified.vnb
menu 129 8
