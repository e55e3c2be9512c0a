# Reference values of rls.vkp, run once with Rscript in this folder: writes the data
# (rls_data.csv) and the reference columns (rls_reference.csv).
#   rr, cu   strucchange::recresid of y ~ x1 + x2 and its cumulated sum
#   rd       the recursion with discount 0.9, an initial fit on 5 entries and the
#            entries taken from the last to the first (ORDER=-t), by entry
#   bd1..3   the coefficients after the last step of that recursion (entry 1)
#   rs       recursive residuals with SPREAD s, as recresid of the rows scaled by 1/sqrt(s)
library(strucchange)
n <- 30; t <- 1:n
x1 <- sin(0.7 * t) + 0.05 * t
x2 <- cos(1.3 * t) * 2
y <- 1 + 0.5 * x1 - 0.3 * x2 + 0.4 * sin(3.1 * t + 0.2) + 0.2 * cos(7.3 * t)
s <- 1 + 0.5 * (t %% 3)
write.csv(data.frame(x1 = x1, x2 = x2, y = y, s = s), "rls_data.csv", row.names = FALSE)
fit <- lm(y ~ x1 + x2)
rr <- c(rep(NA, 3), recresid(fit))
cu <- c(rep(NA, 3), cumsum(recresid(fit)))
X <- cbind(1, x1, x2)
# The discounted recursion, entries processed from n down to 1.
ord <- n:1; m <- 5; lam <- 0.9
Xi <- X[ord[1:m], ]; yi <- y[ord[1:m]]
P <- solve(crossprod(Xi)); b <- P %*% crossprod(Xi, yi)
rd <- rep(NA, n)
rd[ord[1:m]] <- yi - Xi %*% b
for (k in (m + 1):n) {
  i <- ord[k]; x <- X[i, ]
  P <- P / lam; v <- P %*% x; d <- sum(x * v) + 1
  e <- y[i] - sum(x * b)
  P <- P - v %*% t(v) / d; b <- b + v * e / d
  rd[i] <- e / sqrt(d)
}
Xs <- X / sqrt(s); ys <- y / sqrt(s)
rs <- c(rep(NA, 3), recresid(Xs, ys))
ref <- data.frame(rr = rr, cu = cu, rd = rd, rs = rs, bd = c(b, rep(NA, n - 3)))
write.csv(ref, "rls_reference.csv", row.names = FALSE, na = "")
print(coef(fit), digits = 12)
print(summary(fit)$coefficients[, 2], digits = 12)
print(b, digits = 12)
