# Reference values for the SUR tests (systems_test.cpp). Run once with
#   Rscript systems.R
# in this folder; it writes systems_data.csv (a simulated two-equation system with an
# endogenous pair) and systems_values.txt. The tests do not need R.
# Packages: r-cran-systemfit (Debian).
suppressMessages(library(systemfit))
set.seed(42)
n <- 50
x1 <- round(rnorm(n), 4); x2 <- round(rnorm(n), 4); x3 <- round(rnorm(n), 4); z1 <- round(rnorm(n), 4)
e <- matrix(rnorm(2 * n), n, 2) %*% chol(matrix(c(1, 0.6, 0.6, 1.5), 2))
y1 <- round(1 + 0.5 * x1 - 0.3 * x2 + e[, 1], 4); y2 <- round(-0.5 + 0.8 * x1 + 0.4 * x3 + e[, 2], 4)
d <- data.frame(y1, y2, x1, x2, x3, z1)
write.csv(d, "systems_data.csv", row.names = FALSE)
out <- character(0)
put <- function(name, v) out <<- c(out, paste(name, paste(sprintf("%.12g", v), collapse = " ")))
se <- function(m) sqrt(diag(vcov(m)))
packed <- function(S) S[upper.tri(S, diag = TRUE)]  # lower triangle by rows
f <- list(y1 ~ x1 + x2, y2 ~ x1 + x3)
# Two-step SUR (Sigma of the least-squares residuals, divided by T), and iterated to
# convergence; Sigma of the final residuals.
s <- systemfit(f, method = "SUR", data = d, methodResidCov = "noDfCor")
put("sur.beta", coef(s)); put("sur.se", se(s))
E <- cbind(resid(s)$eq1, resid(s)$eq2); S <- crossprod(E) / n
put("sur.sigma", packed(S)); put("sur.logl", -n / 2 * (2 * log(2 * pi) + log(det(S)) + 2))
si <- systemfit(f, method = "SUR", data = d, methodResidCov = "noDfCor", maxiter = 500, tol = 1e-12)
put("suri.beta", coef(si)); put("suri.se", se(si))
E <- cbind(resid(si)$eq1, resid(si)$eq2); put("suri.sigma", packed(crossprod(E) / n))
# Robust covariances of the two-step SUR: the GLS inverse B = (X'(S1^-1 x I)X)^-1 of the
# last pass (S1 the Sigma it used) around the covariance of the scores
# s_t = sum_i X_it' (S1^-1 u_t)_i of the final residuals: their products, and their sums
# within clusters of five entries.
X1 <- cbind(1, d$x1, d$x2); X2 <- cbind(1, d$x1, d$x3)
r0 <- cbind(resid(lm(y1 ~ x1 + x2, d)), resid(lm(y2 ~ x1 + x3, d))); S1 <- crossprod(r0) / n
W <- solve(S1); XX <- rbind(cbind(X1, 0 * X2), cbind(0 * X1, X2))
B <- solve(t(XX) %*% kronecker(W, diag(n)) %*% XX)
u <- cbind(resid(s)$eq1, resid(s)$eq2); wu <- u %*% W
sc <- cbind(X1 * wu[, 1], X2 * wu[, 2])
put("sur.rob.se", sqrt(diag(B %*% crossprod(sc) %*% B)))
g <- rep(1:10, each = 5); scg <- rowsum(sc, g)
put("sur.clu.se", sqrt(diag(B %*% crossprod(scg) %*% B)))
# Least squares equation by equation (no GLS pass).
put("ols.beta", c(coef(lm(y1 ~ x1 + x2, d)), coef(lm(y2 ~ x1 + x3, d))))
# Three-stage least squares of the simultaneous pair y1 ~ y2 + x1, y2 ~ y1 + x3.
s3 <- systemfit(list(y1 ~ y2 + x1, y2 ~ y1 + x3), method = "3SLS", inst = ~ x1 + x2 + x3 + z1, data = d,
                methodResidCov = "noDfCor")
put("3sls.beta", coef(s3)); put("3sls.se", se(s3))
# Shared coefficients: the constant and x1 common to both equations (positions 1 and 2),
# two-step FGLS on the stacked system.
X <- rbind(cbind(1, d$x1, d$x2, 0), cbind(1, d$x1, 0, d$x3)); y <- c(d$y1, d$y2)
gls <- function(S) { W <- kronecker(solve(S), diag(n)); A <- solve(t(X) %*% W %*% X); list(b = A %*% t(X) %*% W %*% y, A = A) }
r0 <- gls(diag(2)); E <- matrix(y - X %*% r0$b, n, 2); r1 <- gls(crossprod(E) / n)
put("shared.beta", r1$b); put("shared.se", sqrt(diag(r1$A)))
writeLines(out, "systems_values.txt")
# A nonlinear pair sharing the parameter a: y3 = a exp(b x1) + e1, y4 = c + a x2 + e2.
# The iterated multivariate least squares converges to the Gaussian maximum likelihood:
# the minimum of log det(U'U / n) over the parameters.
set.seed(7)
e <- matrix(rnorm(2 * n), n, 2) %*% chol(matrix(c(0.5, 0.2, 0.2, 0.8), 2))
d$y3 <- round(1.5 * exp(0.3 * d$x1) + e[, 1], 4)
d$y4 <- round(0.5 + 1.5 * d$x2 + e[, 2], 4)
write.csv(d, "systems_data.csv", row.names = FALSE)
U <- function(p) cbind(d$y3 - p[1] * exp(p[2] * d$x1), d$y4 - p[3] - p[1] * d$x2)
ld <- function(p) log(det(crossprod(U(p)) / n))
o <- optim(c(1, 0.1, 0), ld, method = "BFGS", control = list(reltol = 1e-14, maxit = 1000))
o <- optim(o$par, ld, control = list(reltol = 1e-15, maxit = 5000))
put("nl.beta", o$par); put("nl.sigma", packed(crossprod(U(o$par)) / n)); put("nl.logdet", o$value)
writeLines(out, "systems_values.txt")
