# Reference values for var_kalman_drift.vkp: the Kalman recursion of a VAR(2) in y1, y2
# with a constant, started from least squares over entries 3..100 with P = (X'X)^-1 per
# equation, then entries 101 and 102 added with random-walk coefficient drift M_i
# (P = P + M_i before each step), the variances given as (2, 0.5) for 101 and 1 for 102.
# Run once: Rscript var_kalman_drift.R
d <- read.csv("var_ls.csv")
y <- as.matrix(d[, 1:2])
X <- function(t) c(y[t-1, 1], y[t-2, 1], y[t-1, 2], y[t-2, 2], 1)
Xm <- t(sapply(3:100, X))
P0 <- solve(crossprod(Xm))
M <- list(diag(c(0.01, 0.02, 0.03, 0.04, 0.05)),
          matrix(0.001, 5, 5) + diag(0.004, 5))
steps <- list(list(t = 101, s2 = c(2, 0.5)), list(t = 102, s2 = c(1, 1)))
out <- NULL
for (i in 1:2) {
  b <- qr.solve(Xm, y[3:100, i])
  P <- P0
  for (st in steps) {
    x <- X(st$t)
    P <- P + M[[i]]
    w <- P %*% x
    e <- st$s2[i] + sum(x * w)
    v <- y[st$t, i] - sum(x * b)
    b <- b + w * v / e
    P <- P - w %*% t(w) / e
  }
  out <- cbind(out, b)
}
cat(sprintf("%.12f", out), sep = ",")
cat("\n")
# The shared case: one drift array M_1 for both equations, variances 1.
out <- NULL
for (i in 1:2) {
  b <- qr.solve(Xm, y[3:100, i])
  P <- P0
  for (t in 101:102) {
    x <- X(t)
    P <- P + M[[1]]
    w <- P %*% x
    e <- 1 + sum(x * w)
    b <- b + w * (y[t, i] - sum(x * b)) / e
    P <- P - w %*% t(w) / e
  }
  out <- cbind(out, b)
}
cat(sprintf("%.12f", out), sep = ",")
cat("\n")
