# Reference standard errors of maximize_lagwindow.vkp: the scores of minus the sum of
# squared residuals, G = sum g g', B the Newey-West (Bartlett, 3 lags) sum, G^-1 B G^-1.
t <- 1:30; y <- sin(t) + t / 10; x <- t
e <- resid(lm(y ~ x)); g <- 2 * e * cbind(1, x); G <- crossprod(g); B <- G; L <- 3
for (l in 1:L) { A <- t(g[(l + 1):30, ]) %*% g[1:(30 - l), ]; B <- B + (1 - l / (L + 1)) * (A + t(A)) }
print(sqrt(diag(solve(G) %*% B %*% solve(G))), digits = 11)
print(sqrt(diag(solve(G))), digits = 11)
