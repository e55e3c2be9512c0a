# Reference values for mv_densities.vkp: multivariate normal and t log densities by
# mvtnorm, and the cross-moment functions by direct computation. Run: Rscript mv_densities.R
library(mvtnorm)
S <- matrix(c(4, 1, 0.5, 1, 2, 0.3, 0.5, 0.3, 1), 3)
u <- c(0.5, -1, 2)
cat(sprintf("%.10f\n", dmvnorm(u, sigma = S, log = TRUE)))
nu <- 5
cat(sprintf("%.10f\n", dmvt(u, sigma = S * (nu - 2) / nu, df = nu, log = TRUE)))
cat(sprintf("%.10f\n", dmvt(u, sigma = S, df = 5, log = TRUE)))   # nu = -5: S is the scale
v <- c(4, 2, 1)
cat(sprintf("%.10f\n", sum(dnorm(u, 0, sqrt(v), log = TRUE))))
# log likelihood of T = 10 observations with covariance S and mean cross-product M
M <- matrix(c(3, 0.5, 0.2, 0.5, 1.5, 0.1, 0.2, 0.1, 0.8), 3)
cat(sprintf("%.10f\n", -10 * 3 / 2 * log(2 * pi) - 10 / 2 * (log(det(S)) + sum(diag(solve(S) %*% M)))))
cat(sprintf("%.10f\n", -10 * 3 / 2 * log(2 * pi) - 10 / 2 * (3 + log(det(S)))))
# cross moments of (1, x, y1, y2)
x <- c(1, 2, 3, 4, 5, 6)
y1 <- c(2.1, 3.9, 6.2, 7.8, 10.1, 12.2)
y2 <- c(1.0, 0.5, 0.7, 0.2, -0.1, -0.4)
Z <- cbind(1, x, y1, y2)
C <- crossprod(Z)
b <- coef(lm(y1 ~ x))
cat(sprintf("%.10f\n", sum(residuals(lm(y1 ~ x))^2)))
B <- cbind(b, coef(lm(y2 ~ x)))
R <- cbind(y1, y2) - cbind(1, x) %*% B
cat(sprintf("%.10f\n", crossprod(R)[c(1, 2, 4)]))
