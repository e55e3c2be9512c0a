# Reference values of ar1_panel.vkp: AR1 on a panel of 4 individuals of 8 periods,
# written out from the formulas. Each individual is a segment: its first entry is dropped
# (Hildreth-Lu, one rho per individual) or kept scaled by sqrt(1 - rho^2) (Prais-Winsten);
# later entries are quasi-differenced within the individual.
N <- 4; P <- 8; t <- 1:(N * P); id <- rep(1:N, each = P); per <- rep(1:P, N)
x <- sin(1.3 * t) + 0.1 * per
r0 <- c(0.2, 0.5, 0.7, -0.3)[id]
e <- numeric(N * P)
for (i in t) e[i] <- (if (per[i] > 1) r0[i] * e[i - 1] else 0) + 0.5 * sin(1.7 * i * i)
y <- 1 + 0.5 * x + e
X <- cbind(1, x); later <- which(per > 1); firsts <- which(per == 1)
transform <- function(rho, keep) {   # rho: one value per entry
  Xs <- X[later, ] - rho[later] * X[later - 1, ]; ys <- y[later] - rho[later] * y[later - 1]
  if (keep) { f <- sqrt(1 - rho[firsts]^2); Xs <- rbind(f * X[firsts, ], Xs); ys <- c(f * y[firsts], ys) }
  list(X = Xs, y = ys) }
ssr <- function(rho, keep) { d <- transform(rep(rho, N * P), keep); sum(lm.fit(d$X, d$y)$residuals^2) }
report <- function(rho, keep, extra) {
  rr <- if (length(rho) == 1) rep(rho, N * P) else rho
  d <- transform(rr, keep); f <- lm.fit(d$X, d$y); b <- f$coefficients
  u <- drop(y - X %*% b); A <- solve(crossprod(d$X))
  s2 <- sum(f$residuals^2) / (length(d$y) - 2 - extra)
  list(b = b, se = sqrt(s2 * diag(A)), u = u, rr = rr, n = length(d$y)) }
# A common rho, Hildreth-Lu: the sum of squares minimised over rho; the rho row of the
# covariance from the augmented rows [X*, u[t-1]], the b block from X* alone.
r1 <- optimize(function(r) ssr(r, FALSE), c(-0.9999, 0.9999), tol = 1e-12)$minimum
o1 <- report(r1, FALSE, 1)
Xa <- cbind(transform(rep(r1, N * P), FALSE)$X, o1$u[later - 1])
ea <- transform(rep(r1, N * P), FALSE)$y - transform(rep(r1, N * P), FALSE)$X %*% o1$b
sa <- sqrt(sum(ea^2) / (length(later) - 3) * diag(solve(crossprod(Xa))))
print(c(o1$b, r1, o1$se, sa[3], o1$n), digits = 10)
# Prais-Winsten: the first entry of each individual kept.
r2 <- optimize(function(r) ssr(r, TRUE), c(-0.9999, 0.9999), tol = 1e-12)$minimum
print(c(report(r2, TRUE, 1)$b, r2), digits = 10)
# One rho per individual: least squares without each first entry, each individual's
# first-order autocorrelation of those residuals, then the fit with each entry's rho;
# the degrees of freedom count the 4 rhos.
ols <- lm.fit(X[later, ], y[later]); u0 <- drop(y - X %*% ols$coefficients)
rhos <- sapply(1:N, function(i) { k <- which(id == i & per > 1); sum(u0[k] * u0[k - 1]) / sum(u0[k - 1]^2) })
o3 <- report(rhos[id], FALSE, N)
print(c(o3$b, o3$se, rhos, range(rhos)), digits = 10)
# Maximum likelihood with a common rho (on a panel it runs as the likelihood search):
# nlme's exact AR(1) likelihood within each individual.
library(nlme)
g <- gls(y ~ x, correlation = corAR1(form = ~ per | id), method = "ML", data = data.frame(y, x, per, id))
print(c(coef(g), coef(g$modelStruct$corStruct, unconstrained = FALSE), logLik(g)), digits = 10)
