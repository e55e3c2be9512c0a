# Reference of find_blocks.vkp: the root of x^3 - 2 and the minimum of the quadratic.
print(uniroot(function(x) x^3 - 2, c(0, 2), tol = 1e-14)$root, digits = 12)
print(optim(c(0, 0), function(p) (p[1] - 2)^2 + 10 * (p[2] + 1)^2, method = "BFGS", control = list(reltol = 1e-14))$par, digits = 10)
