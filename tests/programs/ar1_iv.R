# Reference values of ar1_iv.vkp: AR1 by instrumental variables written out from the
# formulas. Rows are the entries with a transformed row (the first usable entry is
# dropped); W = (Z'Z)^-1 over them unless given; for a rho, b = (X*'ZWZ'X*)^-1 X*'ZWZ'y*
# with X* = X[t] - rho X[t-1]; the criterion is e'ZWZ'e with e = u[t] - rho u[t-1],
# u = y - Xb. The covariance of (b, rho) is the inverse of the instrument form of the
# rows [X*, u[t-1]] (rho block) and of X* (b block), scaled by e'e / (n - K - 1).
t <- 1:60
z <- sin(0.7 * t) + 0.03 * t; v <- 0.5 * cos(1.9 * t); x <- z + v
e <- numeric(60); for (i in 2:60) e[i] <- 0.5 * e[i - 1] + 0.6 * sin(2.3 * i) + 0.2 * cos(5.1 * i)
y <- 1 + 0.8 * x + e + 0.3 * v
rows <- 3:60; usable <- 2:60
X <- cbind(1, x); Z <- cbind(1, z, c(NA, z[-60]), c(NA, x[-60]))
fit <- function(rho, W) {
  Zr <- Z[rows, ]; Xs <- X[rows, ] - rho * X[rows - 1, ]; ys <- y[rows] - rho * y[rows - 1]
  A <- solve(t(Xs) %*% Zr %*% W %*% t(Zr) %*% Xs)
  b <- A %*% t(Xs) %*% Zr %*% W %*% t(Zr) %*% ys
  u <- y - X %*% b; ee <- u[rows] - rho * u[rows - 1]
  g <- t(Zr) %*% ee
  list(b = drop(b), A = A, u = u, e = ee, crit = drop(t(g) %*% W %*% g), Xs = Xs, Zr = Zr) }
results <- function(rho, W, scale) {
  f <- fit(rho, W); Xa <- cbind(f$Xs, f$u[rows - 1])
  Aa <- solve(t(Xa) %*% f$Zr %*% W %*% t(f$Zr) %*% Xa)
  s2 <- if (scale) sum(f$e^2) / (length(rows) - 3) else 1
  c(f$b, rho, sqrt(s2 * c(diag(f$A), Aa[3, 3])), f$crit) }
W0 <- solve(t(Z[rows, ]) %*% Z[rows, ])
# Hildreth-Lu: the criterion minimised over rho.
r1 <- optimize(function(r) fit(r, W0)$crit, c(-0.9999, 0.9999), tol = 1e-12)$minimum
print(results(r1, W0, TRUE), digits = 10)
# Cochrane-Orcutt: rho from the residuals' first-order regression until it settles.
corc <- function(W) { rho <- 0
  repeat { u <- fit(rho, W)$u; new <- sum(u[3:60] * u[2:59]) / sum(u[2:59]^2)
    if (abs(new - rho) < 1e-12) break; rho <- new }
  rho }
r2 <- corc(W0)
print(results(r2, W0, TRUE), digits = 10)
# A given weight matrix (the identity): the covariance is not scaled.
W1 <- diag(4)
r3 <- optimize(function(r) fit(r, W1)$crit, c(-0.9999, 0.9999), tol = 1e-12)$minimum
print(results(r3, W1, FALSE), digits = 10)
# The first residual of the Hildreth-Lu fit (entry 3; entry 2 is dropped).
print(fit(r1, W0)$e[1], digits = 10)
