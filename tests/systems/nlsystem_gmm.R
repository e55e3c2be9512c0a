# Reference values for the nonlinear system GMM tests (systems_test.cpp). Run once with
#   Rscript nlsystem_gmm.R
# in this folder; it reads systems_data.csv and writes nlsystem_gmm_values.txt. The tests
# do not need R.
# The pair y3 = a exp(b x1) + u1, y4 = c + a x2 + u2 with the instruments 1 x1 x2 x3 z1;
# the moments are u_t (x) z_t, equation by equation (those a mask keeps). For a weight W
# the estimates minimise g'Wg, g the moment sums, by Gauss-Newton with the analytic
# derivatives D of the residuals (G = Z'D); the standard errors are those of
# (G'WG)^-1 and J = g'Wg. The iterated forms repeat "W from the residuals, then the
# minimum" until the parameters settle.
library(MASS)
d <- read.csv("systems_data.csv")
n <- nrow(d)
Z <- cbind(1, d$x1, d$x2, d$x3, d$z1); m <- ncol(Z)
resid <- function(p) cbind(d$y3 - p[1] * exp(p[2] * d$x1), d$y4 - p[3] - p[1] * d$x2)
# D[t, , e]: the derivatives of equation e's residual with respect to a, b, c.
deriv <- function(p) {
  D <- array(0, c(n, 3, 2))
  D[, 1, 1] <- -exp(p[2] * d$x1); D[, 2, 1] <- -p[1] * d$x1 * exp(p[2] * d$x1)
  D[, 1, 2] <- -d$x2; D[, 3, 2] <- -1
  D
}
keep <- rep(TRUE, 2 * m)
moments <- function(U) t(sapply(1:n, function(i) kronecker(U[i, ], Z[i, ])))[, keep, drop = FALSE]
gsum <- function(p) colSums(moments(resid(p)))
Gmat <- function(p) { D <- deriv(p); rbind(crossprod(Z, D[, , 1]), crossprod(Z, D[, , 2]))[keep, , drop = FALSE] }
minimise <- function(p, W) {
  for (it in 1:200) {
    G <- Gmat(p); step <- solve(t(G) %*% W %*% G, t(G) %*% W %*% gsum(p))
    p <- p - c(step)
    if (max(abs(step)) < 1e-14) break
  }
  p
}
iterate <- function(p, Wfun) {
  for (it in 1:500) { W <- Wfun(p); q <- minimise(p, W); done <- max(abs(q - p)) < 1e-13; p <- q; if (done) break }
  list(p = p, W = Wfun(p))
}
out <- character(0)
put <- function(name, v) out <<- c(out, paste(name, paste(sprintf("%.12g", v), collapse = " ")))
report <- function(key, p, W) {
  G <- Gmat(p); H <- solve(t(G) %*% W %*% G); g <- gsum(p)
  put(paste0(key, ".beta"), p); put(paste0(key, ".se"), sqrt(diag(H))); put(paste0(key, ".j"), sum(g * (W %*% g)))
  invisible(list(G = G, H = H, g = g))
}
start <- c(1, 0.1, 0)
factored <- function(p) { U <- resid(p); kronecker(solve(crossprod(U) / n), solve(crossprod(Z)))[keep, keep] }
scores <- function(p, center = FALSE) { D <- moments(resid(p)); if (center) D <- sweep(D, 2, colMeans(D)); solve(crossprod(D)) }
lagwindow <- function(p, L) {
  U <- resid(p); S <- kronecker(crossprod(U), crossprod(Z))
  for (j in 1:L) { w <- 1 - j / (L + 1)
    R <- crossprod(U[(j + 1):n, ], U[1:(n - j), ]); Q <- crossprod(Z[(j + 1):n, ], Z[1:(n - j), ])
    K <- kronecker(R, Q); S <- S + w * (K + t(K)) }
  solve(S / n)
}
# Iterated three-stage least squares: W = Sigma^-1 (x) (Z'Z)^-1, Sigma = U'U / n.
f <- iterate(start, factored); r <- report("fac", f$p, f$W)
# The robust J statistic of that fit: g'V^+g with V = M S M', M = I - G (G'WG)^-1 G'W and
# S = Sigma (x) Z'Z the moment covariance of the factored form.
U <- resid(f$p); S <- kronecker(crossprod(U) / n, crossprod(Z))
M <- diag(2 * m) - r$G %*% r$H %*% t(r$G) %*% f$W
put("fac.jrobust", c(t(r$g) %*% ginv(M %*% S %*% t(M)) %*% r$g))
# Iterated GMM with the heteroskedasticity-robust moment covariance, then centred.
z <- iterate(start, function(p) scores(p)); report("zudep", z$p, z$W)
z <- iterate(start, function(p) scores(p, TRUE)); report("center", z$p, z$W)
# The system lag window with two lags (Newey-West weights), iterated.
z <- iterate(start, function(p) lagwindow(p, 2)); report("lags", z$p, z$W)
# The weight estimated once, from the residuals at the start values.
W1 <- scores(start); report("once", minimise(start, W1), W1)
# A mask: z1 is no instrument of the second equation.
keep <- c(rep(TRUE, m), TRUE, TRUE, TRUE, TRUE, FALSE)
z <- iterate(start, function(p) scores(p)); report("mask", z$p, z$W)
writeLines(out, "nlsystem_gmm_values.txt")
