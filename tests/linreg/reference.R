# Reference values for the LINREG inference tests. Run once with
#   Rscript reference.R
# in this folder; it writes reference_data.csv and reference_values.txt, which the test
# reads (the test itself does not need R). Packages: r-cran-sandwich, r-cran-lmtest,
# r-cran-aer (Debian).
suppressMessages({library(sandwich); library(lmtest); library(AER)})
set.seed(20240611)
n <- 40
z1 <- round(rnorm(n), 4); z2 <- round(rnorm(n), 4); x1 <- round(rnorm(n), 4)
e <- round(rnorm(n) * (1 + abs(x1)), 4)
x2 <- round(0.6 * z1 - 0.4 * z2 + 0.5 * e + rnorm(n) * 0.3, 4)
g <- rep(1:8, each = 5)
s <- round(0.5 + runif(n), 4)
y <- round(1 + 0.5 * x1 - 0.8 * x2 + e, 4)
write.csv(data.frame(y, x1, x2, z1, z2, g, s), "reference_data.csv", row.names = FALSE)
out <- character(0)
put <- function(name, v) out <<- c(out, paste(name, paste(sprintf("%.17g", v), collapse = " ")))
m <- lm(y ~ x1 + x2)
sm <- summary(m)
put("ols.beta", coef(m)); put("ols.se", sm$coefficients[, 2]); put("ols.t", sm$coefficients[, 3])
put("ols.p", sm$coefficients[, 4])
put("ols.f", sm$fstatistic[1]); put("ols.rbar2", sm$adj.r.squared); put("ols.r2", sm$r.squared)
put("ols.logl", as.numeric(logLik(m))); put("ols.dw", dwtest(m)$statistic)
put("hc0.se", sqrt(diag(vcovHC(m, type = "HC0"))))
put("nw4.se", sqrt(diag(NeweyWest(m, lag = 4, prewhite = FALSE, adjust = FALSE))))
put("cl.se", sqrt(diag(vcovCL(m, cluster = g, type = "HC0", cadjust = FALSE))))
w <- lm(y ~ x1 + x2, weights = 1 / s)
put("wls.beta", coef(w)); put("wls.se", summary(w)$coefficients[, 2])
put("wls.logl", as.numeric(logLik(w)))
iv <- ivreg(y ~ x1 + x2 | x1 + z1 + z2)
put("iv.beta", coef(iv)); put("iv.se", sqrt(diag(vcov(iv))))
# Two-step GMM: W = S^-1 from the 2SLS residuals, S = sum u^2 z z'.
Z <- cbind(1, x1, z1, z2); X <- cbind(1, x1, x2)
u <- residuals(iv)
S <- crossprod(Z * u)
W <- solve(S)
A <- solve(t(X) %*% Z %*% W %*% t(Z) %*% X)
b <- A %*% t(X) %*% Z %*% W %*% t(Z) %*% y
u2 <- y - X %*% b
J <- t(t(Z) %*% u2) %*% W %*% (t(Z) %*% u2)
put("gmm.beta", b); put("gmm.se", sqrt(diag(A))); put("gmm.j", J); put("gmm.jsig", pchisq(J, 1, lower.tail = FALSE))
writeLines(out, "reference_values.txt")
