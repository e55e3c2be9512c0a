# Reference values for var_history.vkp: the historical decomposition of the VAR(2) with a
# constant of var_ls.csv over entries 3 to 120, computed from its definition. The
# equations are fitted by lm(); the shocks are the residuals orthogonalised by the
# Choleski factor L of Sigma = E'E / T; the base is the dynamic forecast from entry 3 with
# no shocks, and shock k's contribution is the path driven by L[, k] u_k(t),
# u = L^-1 e(t), less the base.
# Run once with: Rscript var_history.R
d <- read.csv("var_ls.csv")
Y <- as.matrix(d)
n <- nrow(Y); T0 <- 3
X <- cbind(1, Y[(T0 - 1):(n - 1), ], Y[(T0 - 2):(n - 2), ])
B <- sapply(1:3, function(i) coef(lm(Y[T0:n, i] ~ X - 1)))
E <- Y[T0:n, ] - X %*% B
Sigma <- crossprod(E) / nrow(E)
L <- t(chol(Sigma))
U <- t(solve(L, t(E)))
path <- function(shocks) {
  y <- Y
  for (t in T0:n) {
    x <- c(1, y[t - 1, ], y[t - 2, ])
    y[t, ] <- x %*% B + shocks[t - T0 + 1, ]
  }
  y
}
base <- path(matrix(0, nrow(E), 3))
at <- c(10, 60, 120)
lines <- character(0)
for (i in 1:3) {
  vals <- base[at, i]
  for (k in 1:3) vals <- c(vals, path(outer(U[, k], L[, k]))[at, i] - base[at, i])
  lines <- c(lines, paste(sprintf("%.12f", vals), collapse = ","))
}
writeLines(lines)
