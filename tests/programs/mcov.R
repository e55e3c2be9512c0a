# Reference values of mcov.vkp (run once with Rscript): the covariograms written out.
t <- 1:30; x <- t + 3 * sin(t); y <- 1 + .5 * x + cos(2.7 * t) + .5 * sin(.9 * t * t)
X <- cbind(1, x); u <- resid(lm(y ~ x)); g <- X * u
S <- function(L, w) { M <- crossprod(g)
  for (j in seq_len(L)) { G <- t(g[(j + 1):30, ]) %*% g[1:(30 - j), ]; M <- M + w(j) * (G + t(G)) }; M }
print(S(2, function(j) 1 - j / 3), digits = 10)     # Bartlett window, LAGS=2
print(t(X) %*% (X * u), digits = 10)                 # NOSQUARE: sum of u x x'
print(crossprod(cbind(g, X * u^2)), digits = 10)     # two residual series, no lags
