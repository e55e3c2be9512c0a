# Reference numbers for the covariance engine tests (tests/regression/covariance_test.cpp).
# Run: Rscript sandwich_reference.R > sandwich_fixture.txt   (needs r-cran-sandwich)
suppressMessages(library(sandwich))
x1 <- c(1.2, -0.7, 2.3, 0.4, -1.5, 3.1, 0.9, -0.2, 1.7, 2.8, -1.1, 0.6)
x2 <- c(0.5, 1.9, -0.8, 2.2, 0.3, -1.4, 1.1, 2.6, -0.5, 0.7, 1.8, -2.1)
y  <- c(2.1, 1.3, 3.9, 2.2, -0.4, 4.8, 2.9, 1.1, 2.6, 5.2, 0.1, 0.9)
s  <- c(1, 2, 1, 4, 1, 0.5, 1, 2, 1, 1, 3, 1)      # SPREAD
cl <- c(1, 1, 2, 2, 2, 3, 3, 1, 4, 4, 4, 3)        # cluster codes
n <- length(y)
out <- function(name, v) cat(name, sprintf("%.17g", as.vector(v)), "\n")
X <- cbind(1, x1, x2)
m <- lm(y ~ x1 + x2)
u <- residuals(m)
out("resid", u)
out("hc0", n * meatHC(m, type = "HC0"))
for (k in c("Bartlett", "Parzen", "Quadratic Spectral")) {
  w <- kweights((0:(n - 1)) / 5, kernel = k)   # LAGS = 4: x = i / (LAGS + 1)
  if (k != "Quadratic Spectral") w[6:n] <- 0   # lags beyond L = 4 are not used
  out(gsub(" ", "", k), n * meatHAC(m, weights = w, prewhite = FALSE, adjust = FALSE))
  out(paste0("w", gsub(" ", "", k)), w)
}
out("cluster", n * meatCL(m, cluster = cl, type = "HC0", cadjust = FALSE))
# SPREAD: weighted least squares with weights 1/s; scores (1/s) u x.
mw <- lm(y ~ x1 + x2, weights = 1 / s)
out("spreadbeta", coef(mw))
out("spreadhc0", n * meatHC(mw, type = "HC0"))
# Autocovariance products: S = (1/n) sum_j w_j sigma_j (Q_j + Q_j'), Q_j = sum x_t x_{t-j}'.
wb <- c(1, 0.8, 0.6, 0.4, 0.2)
S <- wb[1] * sum(u * u) * crossprod(X)
for (j in 1:4) {
  Q <- crossprod(X[(j + 1):n, ], X[1:(n - j), ])
  S <- S + wb[j + 1] * sum(u[(j + 1):n] * u[1:(n - j)]) * (Q + t(Q))
}
out("autocov", S / n)
# Instrumental variables: instruments 1, x1, z (over-identified with z2 as well).
z  <- c(0.3, 1.1, -0.4, 1.6, 0.8, -0.9, 0.2, 2.0, -0.1, 0.5, 1.4, -1.7)
z2 <- c(1.0, -0.3, 0.8, 0.1, -1.2, 2.1, 0.4, -0.6, 1.5, 1.9, -0.8, 0.2)
Z <- cbind(1, x1, z)
biv <- solve(t(X) %*% Z %*% solve(crossprod(Z)) %*% t(Z) %*% X, t(X) %*% Z %*% solve(crossprod(Z)) %*% t(Z) %*% y)
out("ivbeta", biv)
Z2 <- cbind(1, x1, z, z2)
W2 <- solve(crossprod(Z2))
b2 <- solve(t(X) %*% Z2 %*% W2 %*% t(Z2) %*% X, t(X) %*% Z2 %*% W2 %*% t(Z2) %*% y)
out("iv2beta", b2)
u2 <- as.vector(y - X %*% b2)
g <- Z2 * u2
Sz <- crossprod(g)
out("iv2S", Sz)
# Optimal weights W = S^-1 for the given residuals: J and its chi-square tail.
Wo <- solve(Sz)
bo <- solve(t(X) %*% Z2 %*% Wo %*% t(Z2) %*% X, t(X) %*% Z2 %*% Wo %*% t(Z2) %*% y)
uo <- as.vector(y - X %*% bo)
J <- as.numeric(t(t(Z2) %*% uo) %*% Wo %*% (t(Z2) %*% uo))
out("optbeta", bo)
out("optJ", J)
out("optJsignif", 1 - pchisq(J, 1))
# Two overidentifying restrictions: instruments 1, x1, z, z2, z3; S from the 2SLS residuals.
z3 <- c(-0.4, 0.9, 1.3, -1.1, 0.6, 0.2, -0.8, 1.7, 0.0, -1.3, 0.5, 1.2)
Z3 <- cbind(1, x1, z, z2, z3)
W3 <- solve(crossprod(Z3))
b3 <- solve(t(X) %*% Z3 %*% W3 %*% t(Z3) %*% X, t(X) %*% Z3 %*% W3 %*% t(Z3) %*% y)
u3 <- as.vector(y - X %*% b3)
S3 <- crossprod(Z3 * u3)
out("iv3S", S3)
W3o <- solve(S3)
b3o <- solve(t(X) %*% Z3 %*% W3o %*% t(Z3) %*% X, t(X) %*% Z3 %*% W3o %*% t(Z3) %*% y)
u3o <- as.vector(y - X %*% b3o)
J3 <- as.numeric(t(t(Z3) %*% u3o) %*% W3o %*% (t(Z3) %*% u3o))
out("opt3beta", b3o)
out("opt3J", J3)
out("opt3Jsignif", 1 - pchisq(J3, 2))
