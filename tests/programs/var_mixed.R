# Reference values for var_mixed.vkp: mixed estimation of a VAR(2) in three variables
# with a constant, under a symmetric prior (other's weight 0.5, tightness 0.15, harmonic
# decay 1, prior mean 1 on each own first lag), as least squares on the data augmented by
# the dummy observations of the prior. Writes var_mixed.csv too. Run: Rscript var_mixed.R
set.seed(20261227)
n <- 120
A1 <- matrix(c(0.5, 0.1, 0.0, 0.2, 0.4, 0.1, -0.1, 0.0, 0.3), 3, 3, byrow = TRUE)
A2 <- matrix(c(0.2, 0.0, 0.1, 0.0, 0.1, 0.0, 0.1, 0.1, 0.2), 3, 3, byrow = TRUE)
y <- matrix(0, n, 3)
for (t in 3:n) y[t, ] <- 0.3 + A1 %*% y[t - 1, ] + A2 %*% y[t - 2, ] + rnorm(3)
y <- round(y, 6)
write.csv(data.frame(y1 = y[, 1], y2 = y[, 2], y3 = y[, 3]), "var_mixed.csv", row.names = FALSE)
rows <- 3:n; T <- length(rows); L <- c(1, 2)
X <- do.call(cbind, lapply(1:3, function(j) sapply(L, function(l) y[rows - l, j])))
X <- cbind(X, 1)
tight <- 0.15; w <- 0.5; decay <- 1; g <- 1 / L^decay
scale <- sapply(1:3, function(v) { Z <- cbind(X[, (v - 1) * 2 + 1:2], 1); e <- lm.fit(Z, y[rows, v])$residuals; sqrt(sum(e^2) / T) })
B <- sapply(1:3, function(i) {
  f <- ifelse(1:3 == i, 1, w)
  D <- c(as.vector(sapply(1:3, function(j) scale[j] / (tight * f[j] * g))), 0)
  d <- rep(0, 7); d[(i - 1) * 2 + 1] <- 1 / (tight * f[i]) * scale[i]
  lm.fit(rbind(X, diag(D)), c(y[rows, i], d))$coefficients
})
cat(sprintf("%.12f", B), sep = "|", "\n")
