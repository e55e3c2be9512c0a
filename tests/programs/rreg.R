# Reference values of rreg.vkp, run once with Rscript in this folder: writes the data
# (rreg_data.csv) and prints quantreg::rq's coefficients and objective (rho; for the
# median the sum of absolute residuals is twice it) for each fit of rreg.vkp, and the
# standard errors of tau (1 - tau) / f^2 (X'X)^-1 with f the Gaussian-kernel density of
# the residuals at their tau quantile (type 7) and the bandwidth
# n^(-1/3) (q(0.75) - q(0.25)) / 2.
library(quantreg)
n <- 61; t <- 1:n
x1 <- sin(0.8 * t) * 2 + 0.03 * t
x2 <- cos(1.9 * t + 0.4)
u <- 0.6 * sin(3.7 * t + 0.1) + 0.5 * cos(9.1 * t) * (1 + 0.5 * abs(x2))
y <- 1 + 2 * x1 - 0.7 * x2 + u
write.csv(data.frame(x1 = x1, x2 = x2, y = y), "rreg_data.csv", row.names = FALSE)
X <- cbind(1, x1, x2)
se <- function(f, tau, h = NULL) {
  e <- resid(f); m <- length(e)
  q <- quantile(e, c(0.01, 0.25, 0.75, 0.99), type = 7)
  if (is.null(h)) h <- m^(-1/3) * if (q[3] > q[2]) (q[3] - q[2]) * 0.5 else if (q[4] > q[1]) (q[4] - q[1]) * 0.03125 else 1
  qt <- quantile(e, tau, type = 7)
  dens <- sum(exp(-0.5 * ((e - qt) / h)^2)) / (m * h * sqrt(2 * pi))
  list(se = sqrt(diag(tau * (1 - tau) / dens^2 * solve(crossprod(X)))), h = unname(h))
}
for (tau in c(0.5, 0.25, 0.9)) {
  f <- rq(y ~ x1 + x2, tau = tau)
  s <- se(f, tau)
  cat(sprintf("tau %g\n", tau))
  print(c(coef(f), rho = f$rho, sumabs = sum(abs(resid(f)))), digits = 12)
  print(c(s$se, h = s$h), digits = 12)
}
cat("constant only, median and 0.3 quantile of y\n")
print(c(coef(rq(y ~ 1, tau = 0.5)), quantile(y, 0.5, type = 1), coef(rq(y ~ 1, tau = 0.3))), digits = 12)
cat("weighted X'X (WEIGHT w), bandwidth 0.2\n")
w <- 1 + (t %% 4)
f <- rq(y ~ x1 + x2, tau = 0.5)
e <- resid(f); qt <- quantile(e, 0.5, type = 7); h <- 0.2
dens <- sum(exp(-0.5 * ((e - qt) / h)^2)) / (n * h * sqrt(2 * pi))
print(sqrt(diag(0.25 / dens^2 * solve(crossprod(X * sqrt(w))))), digits = 12)
cat("bandwidth fallbacks: y1 equal to 1 at 50 of the 61 entries; y2 equal everywhere\n")
y1 <- ifelse(t <= 50, 1, t)
e <- y1 - median(y1); q <- quantile(e, c(0.01, 0.99), type = 7)
print(unname(n^(-1/3) * (q[2] - q[1]) * 0.03125), digits = 12)
