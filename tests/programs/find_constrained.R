# Reference of find_constrained.vkp: the minimum of 0.5 x'Dx - d'x under x + y <= 1 and
# its Lagrange multiplier, by quadprog (the constraint written as -x - y >= -1).
library(quadprog)
D <- matrix(c(2, 0.5, 0.5, 1), 2)
d <- c(3, 2)
A <- matrix(c(-1, -1), 2)
s <- solve.QP(D, d, A, -1)
print(s$solution, digits = 15); print(s$Lagrangian, digits = 15); print(s$value, digits=15)
