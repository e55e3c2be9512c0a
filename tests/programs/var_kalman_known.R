# Reference values for var_kalman_known.vkp: KFSET with known variances.
# A VAR(2) in y1, y2 with a constant over entries 3..100, variances 2 and 0.5 known: each
# equation's coefficient covariance is its variance times (X'X)^-1; two KALMAN steps
# (entries 101, 102) run the recursion with e = sigma2 + x'Px, P = P - ww'/e.
# Then y1 on its own two lags and a constant with a variance series vs = 1 + 0.01 t: the
# covariance is vs(100) (X'X)^-1, the report's z statistics and normal significance, the
# chi-squared block test of the two lags; one KALMAN step at 101 with vs(101).
# Run once: Rscript var_kalman_known.R
d <- read.csv("var_ls.csv")
y <- as.matrix(d[, 1:2])
X <- function(t) c(y[t-1, 1], y[t-2, 1], y[t-1, 2], y[t-2, 2], 1)
Xm <- t(sapply(3:100, X))
Q <- solve(crossprod(Xm))
s2 <- c(2, 0.5)
lik <- matrix(0, 2, 2)
beta <- c()
P2 <- list()
for (i in 1:2) {
  b <- qr.solve(Xm, y[3:100, i])
  P <- s2[i] * Q
  if (i == 1) cat("P1(1,1), P1(5,3) after ESTIMATE:", sprintf("%.12e", c(P[1, 1], P[5, 3])), "\n")
  if (i == 2) cat("%XX(1,1), %XX(5,5) after ESTIMATE:", sprintf("%.12e", c(P[1, 1], P[5, 5])), "\n")
  for (t in 101:102) {
    x <- X(t)
    w <- P %*% x
    e <- s2[i] + sum(x * w)
    v <- y[t, i] - sum(x * b)
    lik[, i] <- lik[, i] + c(log(e), v^2 / e)
    b <- b + w * v / e
    P <- P - w %*% t(w) / e
  }
  beta <- c(beta, b)
  P2[[i]] <- P
}
cat("likelihood sums (column by column):", sprintf("%.12f", lik), sep = ",")
cat("\n")
cat("coefficients after two steps:", sprintf("%.12f", beta), sep = ",")
cat("\n")
cat("P2(1,1), P2(5,5) after two steps:", sprintf("%.12e", c(P2[[2]][1, 1], P2[[2]][5, 5])), "\n")

# One equation with a variance series.
vs <- 1 + (1:120) / 100
X1 <- function(t) c(y[t-1, 1], y[t-2, 1], 1)
Xm <- t(sapply(3:100, X1))
Q <- solve(crossprod(Xm))
b <- qr.solve(Xm, y[3:100, 1])
P <- vs[100] * Q
se <- sqrt(diag(P))
z <- b / se
cat("coefficients:", sprintf("%.6f", b), "\n")
cat("std errors:", sprintf("%.6f", se), "\n")
cat("z:", sprintf("%.5f", z), "\n")
cat("normal signif:", sprintf("%.8f", 2 * pnorm(-abs(z))), "\n")
e <- y[3:100, 1] - Xm %*% b
cat("SEE with T degrees of freedom:", sprintf("%.6f", sqrt(sum(e^2) / 98)), "\n")
q <- t(b[1:2]) %*% solve(P[1:2, 1:2]) %*% b[1:2]
cat("chi-squared block of Y1 lags:", sprintf("%.4f", q), sprintf("%.7f", pchisq(q, 2, lower.tail = FALSE)), "\n")
x <- X1(101)
w <- P %*% x
e <- vs[101] + sum(x * w)
v <- y[101, 1] - sum(x * b)
b <- b + w * v / e
cat("after the step at 101:", sprintf("%.12f", b), sep = ",")
cat("\n")
cat("recursive residual at 101:", sprintf("%.12f", v / sqrt(e)), "\n")
