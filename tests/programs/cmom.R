# Reference values of cmom.vkp (run once with Rscript).
t <- 1:12; x <- t^2 / 10; z <- sin(t); y <- 1 + .5 * x - 2 * z + cos(3 * t)
print(crossprod(cbind(1, x, z, y)), digits = 10)
print(cor(cbind(x, z, y)), digits = 10)
s <- 2:11; w <- 1 + (t[s] %% 3)                          # weights over entries 2 to 11
print(crossprod(cbind(1, x[s], y[s]) * sqrt(w)), digits = 10)
