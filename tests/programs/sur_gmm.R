# Reference values of sur_gmm.vkp, run once with Rscript in this folder: writes the data
# (sur_gmm_data.csv) and prints the coefficients, standard errors and J statistic of
# linear system GMM computed from its formulas. Two equations, instruments constant z1 z2
# z3; the moments are u_t (x) z_t, equation by equation. Pass 0 is two-stage least squares
# (weight I (x) (Z'Z)^-1); pass 1 takes W = S^-1, S the moment covariance at the pass-0
# residuals; the coefficients are (G'WG)^-1 G'W Z'y with G the stacked Z'X_i, their
# covariance (G'WG)^-1, and J = g'Wg with g the moment sums at the final residuals.
n <- 80; t <- 1:n
z1 <- sin(0.7 * t) + 0.02 * t; z2 <- cos(1.9 * t); z3 <- sin(3.3 * t + 1)
v <- 0.5 * sin(5.1 * t) + 0.3 * cos(8.3 * t)
x1 <- 1 + z1 + 0.5 * z2 + v
x2 <- 0.5 - z3 + 0.4 * z1 + 0.5 * cos(6.7 * t)
u1 <- 0.6 * v + 0.4 * sin(9.7 * t) * (1 + abs(z2))
u2 <- 0.3 * sin(2.9 * t + 0.5) + 0.5 * cos(11.3 * t) * (1 + 0.5 * abs(z1)) + 0.3 * u1
y1 <- 1 + 2 * x1 + u1
y2 <- -0.5 + x2 - 0.7 * x1 + u2
g <- (t - 1) %/% 8
write.csv(data.frame(z1, z2, z3, x1, x2, y1, y2, g), "sur_gmm_data.csv", row.names = FALSE)
Z <- cbind(1, z1, z2, z3); m <- ncol(Z)
X1 <- cbind(1, x1); X2 <- cbind(1, x2, x1)
F1 <- ncol(X1); F2 <- ncol(X2); F <- F1 + F2
G <- rbind(cbind(crossprod(Z, X1), matrix(0, m, F2)), cbind(matrix(0, m, F1), crossprod(Z, X2)))
Zy <- c(crossprod(Z, y1), crossprod(Z, y2))
resid <- function(b) cbind(y1 - X1 %*% b[1:F1], y2 - X2 %*% b[(F1 + 1):F])
moments <- function(U) t(sapply(1:n, function(i) kronecker(U[i, ], Z[i, ])))
keep <- rep(TRUE, 2 * m)
step <- function(W) { H <- solve(t(G[keep, ]) %*% W %*% G[keep, ]); b <- H %*% t(G[keep, ]) %*% W %*% Zy[keep]; list(b = c(b), H = H) }
scores <- function(U, L = 0, center = FALSE) {
  D <- moments(U)[, keep, drop = FALSE]
  if (center) D <- sweep(D, 2, colMeans(D))
  S <- crossprod(D)
  if (L > 0) for (k in 1:L) { w <- 1 - k / (L + 1); C <- crossprod(D[(k + 1):n, ], D[1:(n - k), ]); S <- S + w * (C + t(C)) }
  S
}
lagwindow <- function(U, L) {
  S <- kronecker(crossprod(U), crossprod(Z))
  for (j in 1:L) { w <- 1 - j / (L + 1)
    R <- crossprod(U[(j + 1):n, ], U[1:(n - j), ]); Q <- crossprod(Z[(j + 1):n, ], Z[1:(n - j), ])
    K <- kronecker(R, Q); S <- S + w * (K + t(K)) }
  S / n
}
clustered <- function(U) { D <- moments(U); S <- 0; for (c in unique(g)) { f <- colSums(D[g == c, , drop = FALSE]); S <- S + f %o% f }; S }
report <- function(title, Sfun, mask = NULL) {
  keep <<- if (is.null(mask)) rep(TRUE, 2 * m) else mask
  W0 <- kronecker(diag(2), solve(crossprod(Z)))[keep, keep]
  s0 <- step(W0)
  W1 <- solve(Sfun(resid(s0$b)))
  s1 <- step(W1)
  gs <- colSums(moments(resid(s1$b)))[keep]
  cat(title, "\n"); print(s1$b, digits = 10); print(sqrt(diag(s1$H)), digits = 10)
  print(c(J = sum(gs * (W1 %*% gs)), df = sum(keep) - F), digits = 10)
}
report("ZUDEP (heteroskedasticity-robust moment covariance)", function(U) scores(U))
report("LAGS=2 LWINDOW=NEWEY (system lag window)", function(U) lagwindow(U, 2))
report("ZUDEP LAGS=2 LWINDOW=NEWEY (score products)", function(U) scores(U, 2))
report("CENTER", function(U) scores(U, 0, TRUE))
report("CLUSTER=g", function(U) clustered(U))
report("MASK: z3 not an instrument of equation 1", function(U) scores(U), c(TRUE, TRUE, TRUE, FALSE, rep(TRUE, 4)))
# A given system weight: one step with it at every pass.
keep <- rep(TRUE, 2 * m)
Wg <- diag(c(1, 2, 3, 4, 4, 3, 2, 1)) * 0.01
sg <- step(Wg); gs <- colSums(moments(resid(sg$b)))
cat("SW given\n"); print(sg$b, digits = 10); print(sqrt(diag(sg$H)), digits = 10); print(sum(gs * (Wg %*% gs)), digits = 10)
# Three-stage least squares with ROBUST: the sandwich P'SP, P = W G H^-1 with the
# Kronecker weight of the last pass and S = (R0 (x) Q0)/n at the final residuals.
W0 <- kronecker(diag(2), solve(crossprod(Z)))
s0 <- step(W0); U0 <- resid(s0$b); Sig <- crossprod(U0) / n
Wk <- kronecker(solve(Sig), solve(crossprod(Z)))
s1 <- step(Wk); U1 <- resid(s1$b)
P <- Wk %*% G %*% s1$H; S <- kronecker(crossprod(U1), crossprod(Z)) / n
cat("3SLS ROBUST\n"); print(s1$b, digits = 10); print(sqrt(diag(t(P) %*% S %*% P)), digits = 10)
# Iterated GMM: W recomputed from the residuals of every pass until the largest change of
# a coefficient (relative above 1 in size) is below 1e-10.
keep <- rep(TRUE, 2 * m)
s <- step(kronecker(diag(2), solve(crossprod(Z)))); p <- s$b
for (i in 1:50) { W <- solve(scores(resid(s$b))); s <- step(W)
  d <- max(ifelse(abs(p) >= 1, abs(s$b - p) / abs(p), abs(s$b - p))); p <- s$b
  if (i >= 2 && d < 1e-10) break }
cat("ZUDEP ITERS=50 CVCRIT=1e-10, iterations", i + 1, "\n"); print(s$b, digits = 10); print(sqrt(diag(s$H)), digits = 10)
# ZUMEAN: the moments' expected values m per entry. Both passes fit the moment sums to n m
# (b = (G'WG)^-1 G'W (Z'y - n m)); pass 1 takes W = S^-1 with S the products of the
# moments less m at the pass-0 residuals; J = (g - n m)'W(g - n m).
keep <- rep(TRUE, 2 * m)
zm <- c(0.05, 0.02, -0.03, 0.01, 0.04, -0.02, 0.03, 0)
zstep <- function(W) { H <- solve(t(G) %*% W %*% G); list(b = c(H %*% t(G) %*% W %*% (Zy - n * zm)), H = H) }
s0 <- zstep(kronecker(diag(2), solve(crossprod(Z))))
D <- sweep(moments(resid(s0$b)), 2, zm); W1 <- solve(crossprod(D))
s1 <- zstep(W1); gs <- colSums(moments(resid(s1$b))) - n * zm
cat("ZUMEAN\n"); print(s1$b, digits = 10); print(sqrt(diag(s1$H)), digits = 10); print(sum(gs * (W1 %*% gs)), digits = 10)
# JROBUST for ZUDEP (two steps): with W1 the weight of the last pass, H = (G'W1G)^-1, g the
# final moment sums and S their covariance at the final residuals: STATISTIC is
# g'V^+g with V = M S M', M = I - G H G'W1; DISTRIBUTION is the tail at J = g'W1g of the
# quadratic form in normals whose matrix is S^(1/2) N S^(1/2), N = W1 - W1 G A G'W1, by
# Imhof's integral, A = H or, with OPTIMALWEIGHTS and ROBUST, the robust covariance P'SP.
library(MASS)
imhof <- function(lambda, x) {
  f <- function(u) sapply(u, function(v) {
    th <- 0.5 * sum(atan(lambda * v)) - 0.5 * x * v; rho <- prod((1 + lambda^2 * v^2)^0.25)
    sin(th) / (v * rho) })
  # The integral in unit pieces up to 5000, where the integrand is below 1e-12.
  0.5 + sum(sapply(0:4999, function(a) integrate(f, a, a + 1, rel.tol = 1e-12)$value)) / pi
}
keep <- rep(TRUE, 2 * m)
s0 <- step(kronecker(diag(2), solve(crossprod(Z)))); W1 <- solve(scores(resid(s0$b))); s1 <- step(W1)
g1 <- colSums(moments(resid(s1$b))); S1 <- scores(resid(s1$b)); J1 <- sum(g1 * (W1 %*% g1))
M1 <- diag(2 * m) - G %*% s1$H %*% t(G) %*% W1
cat("ZUDEP JROBUST=STATISTIC\n"); print(c(t(g1) %*% ginv(M1 %*% S1 %*% t(M1)) %*% g1), digits = 10)
tail <- function(A) {
  N <- W1 - W1 %*% G %*% A %*% t(G) %*% W1
  e <- eigen(S1, symmetric = TRUE); R <- e$vectors %*% diag(sqrt(e$values)) %*% t(e$vectors)
  l <- eigen(R %*% N %*% R, symmetric = TRUE)$values; imhof(l[abs(l) > 1e-9], J1)
}
P <- W1 %*% G %*% s1$H
cat("ZUDEP JROBUST=DISTRIBUTION, and with ROBUST OPTIMALWEIGHTS\n")
print(c(J1, tail(s1$H), tail(t(P) %*% S1 %*% P)), digits = 10)
