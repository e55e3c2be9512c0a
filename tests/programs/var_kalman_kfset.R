# Reference values for var_kalman_kfset.vkp: a VAR(2) in y1, y2 with a constant sharing
# one coefficient covariance P. Least squares over entries 3..100 gives P = (X'X)^-1;
# KALMAN then adds entries 101 and 102; the likelihood sums of each equation are
# sum(log e) and sum(v^2/e) over the two steps, e = 1 + x'Px and v the one-step error.
# Run once: Rscript var_kalman_kfset.R
d <- read.csv("var_ls.csv")
y <- as.matrix(d[, 1:2])
X <- function(t) c(y[t-1, 1], y[t-2, 1], y[t-1, 2], y[t-2, 2], 1)
Xm <- t(sapply(3:100, X))
P0 <- solve(crossprod(Xm))
cat("P(1,1), P(5,3), P(5,5) after ESTIMATE:", sprintf("%.12e", c(P0[1, 1], P0[5, 3], P0[5, 5])), "\n")
lik <- matrix(0, 2, 2)
for (i in 1:2) {
  b <- qr.solve(Xm, y[3:100, i])
  P <- P0
  for (t in 101:102) {
    x <- X(t)
    w <- P %*% x
    e <- 1 + sum(x * w)
    v <- y[t, i] - sum(x * b)
    lik[, i] <- lik[, i] + c(log(e), v^2 / e)
    b <- b + w * v / e
    P <- P - w %*% t(w) / e
  }
}
cat("likelihood sums (column by column):", sprintf("%.12f", lik), sep = ",")
cat("\n")
