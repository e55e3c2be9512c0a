# Reference values for the LINREG option programs tests/programs/linreg_*.vkp. Run once
# with
#   Rscript options.R
# in this folder; it writes ../programs/linreg_options.csv (the data the programs read)
# and options_values.txt (the numbers their output shows). The tests do not need R.
# Packages: r-cran-sandwich, r-cran-lmtest, r-cran-aer (Debian).
suppressMessages({library(sandwich); library(lmtest); library(AER)})
set.seed(20261226)
n <- 60
x1 <- round(rnorm(n), 4); x2 <- round(rnorm(n), 4)
z1 <- round(0.7 * x2 + rnorm(n) * 0.6, 4); z2 <- round(rnorm(n), 4)
e <- as.numeric(filter(rnorm(n) * (1 + 0.5 * abs(x1)), 0.5, method = "recursive"))
x2 <- round(x2 + 0.4 * e, 4)
y <- round(1 + 0.5 * x1 - 0.8 * x2 + e, 4)
w <- round(0.5 + runif(n), 4); w[7] <- 0
g <- rep(1:12, each = 5)
write.csv(data.frame(entry = 1:n, y, x1, x2, z1, z2, w, g), "../programs/linreg_options.csv",
          row.names = FALSE, quote = FALSE)
out <- character(0)
put <- function(name, v) out <<- c(out, paste(name, paste(sprintf("%.12g", v), collapse = " ")))
X <- cbind(1, x1, x2); Z <- cbind(1, x1, z1, z2); sub <- x1 > 0
se <- function(V) sqrt(diag(V))
# Weighted least squares: minimise sum w u^2 (a zero weight keeps the entry in the count).
m <- lm(y ~ x1 + x2, weights = w)
put("wei.beta", coef(m)); put("wei.se", se(vcov(m))); put("wei.rss", sum(w * resid(m)^2))
put("wei.resid1", resid(m)[1]); put("wei.resid7", resid(m)[7])
# The zero weight stays in the count: 57 degrees of freedom where lm has 56.
put("wei.se57", se(vcov(m)) * sqrt(56 / 57))
# Sample condition x1 > 0.
sub <- x1 > 0
m <- lm(y ~ x1 + x2, subset = sub)
put("smpl.nobs", sum(sub)); put("smpl.beta", coef(m)); put("smpl.se", se(vcov(m)))
put("smpl.rss", sum(resid(m)^2)); put("smpl.logl", as.numeric(logLik(m)))
put("smpl.dw", dwtest(m)$statistic)
put("smpl.r2", summary(m)$r.squared); put("smpl.seesq", summary(m)$sigma^2); put("smpl.xx", solve(crossprod(X[sub, ])))
# Clustered over the sample.
put("smpl.cl.se", se(vcovCL(m, cluster = g[sub], type = "HC0", cadjust = FALSE)))
# HAC: the lag weights of each window (lag 0 first), meatHAC without prewhitening or
# small-sample adjustment.
m <- lm(y ~ x1 + x2)
hac <- function(wts) se(sandwich(m, meat. = meatHAC(m, weights = wts, prewhite = FALSE, adjust = FALSE)))
put("ols.beta", coef(m)); put("ols.fitted1", fitted(m)[1])
put("nw3.se", hac(1 - (0:3) / 4))
parzen <- function(x) ifelse(x <= 0.5, 1 - 6 * x^2 + 6 * x^3, 2 * (1 - x)^3)
put("parzen4.se", hac(parzen((0:4) / 5)))
qs <- function(x) ifelse(x == 0, 1, 25 / (12 * pi^2 * x^2) * (sin(6 * pi * x / 5) / (6 * pi * x / 5) - cos(6 * pi * x / 5)))
put("qs2.se", hac(qs((0:(n - 1)) / 3)))
put("flat2.se", hac(c(1, 1, 1)))
put("damp4.se", hac((1 - (0:4) / 5)^0.5))
put("lwf.se", hac(c(1, 0.5, 0.25)))
# GMM. Two-stage least squares first, then W = S^-1 with S = sum u^2 z z' from the
# previous residuals; ITERS=3 runs passes 0 to 3 (three updates).
gmm <- function(W) {
  A <- solve(t(X) %*% Z %*% W %*% t(Z) %*% X)
  b <- A %*% t(X) %*% Z %*% W %*% t(Z) %*% y
  list(b = b, A = A, u = as.numeric(y - X %*% b))
}
W0 <- solve(crossprod(Z))
r <- gmm(W0)
for (i in 1:3) { W <- solve(crossprod(Z * r$u)); r <- gmm(W) }
# Without ROBUST the covariance is (X'ZWZ'X)^-1 with the W of the last pass and J is
# u'ZWZ'u with that W; with ROBUST it is the sandwich P'SP with S from the final residuals.
zu <- t(Z) %*% r$u
put("gmm3.beta", r$b); put("gmm3.se", se(r$A)); put("gmm3.uzwzu", t(zu) %*% W %*% zu)
S <- crossprod(Z * r$u); P <- W %*% t(Z) %*% X %*% r$A
put("gmm3.robust.se", se(t(P) %*% S %*% P))
# JRO=DIS: u'ZWZ'u is distributed as sum lambda_i chi2(1), lambda the eigenvalues of
# L'NL with N = W - WZ'XA(WZ'X)' and S = LL' from the final residuals (Imhof's integral
# in general; one non-zero eigenvalue here).
imhof <- function(q, lambda) {
  f <- function(u) sapply(u, function(v) {
    th <- 0.5 * sum(atan(lambda * v)) - 0.5 * q * v
    rho <- prod((1 + lambda^2 * v^2)^0.25)
    sin(th) / (v * rho)
  })
  0.5 - integrate(f, 0, Inf, rel.tol = 1e-12, subdivisions = 2000)$value / pi
}
jdis <- function(W, r) {
  S <- crossprod(Z * r$u); WZX <- W %*% t(Z) %*% X
  N <- W - WZX %*% r$A %*% t(WZX); L <- t(chol(S))
  zu <- t(Z) %*% r$u
  lambda <- eigen(t(L) %*% N %*% L, symmetric = TRUE)$values
  lambda <- lambda[abs(lambda) > 1e-10 * max(abs(lambda))]
  J <- as.numeric(t(zu) %*% W %*% zu)
  # One over-identifying restriction leaves one eigenvalue: a scaled chi-squared.
  if (length(lambda) == 1) pchisq(J / lambda, 1, lower.tail = FALSE) else 1 - imhof(J, lambda)
}
put("gmm3.jsignif", jdis(W, r))
# JRO=STA for two-stage least squares: (Z'u)'V^-(Z'u), V = MSM', M = Z'X(WZ'XA)' - I.
r0 <- gmm(W0); S <- crossprod(Z * r0$u)
M <- t(Z) %*% X %*% t(W0 %*% t(Z) %*% X %*% r0$A) - diag(4)
zu <- t(Z) %*% r0$u
e <- eigen(M %*% S %*% t(M), symmetric = TRUE); keep <- e$values > 1e-10 * max(e$values)
Vg <- e$vectors[, keep] %*% diag(1 / e$values[keep], sum(keep)) %*% t(e$vectors[, keep])
put("iv.jsta", t(zu) %*% Vg %*% zu)
# WMA: a given weight matrix (the identity), used as given; covariance (X'ZWZ'X)^-1.
r <- gmm(diag(4))
put("wma.beta", r$b); put("wma.se", se(r$A))
# IWM: the inverse of W given as 2I (W = I/2): the WMA estimates, covariance doubled.
r <- gmm(diag(4) / 2)
put("iwm.beta", r$b); put("iwm.se", se(r$A))
# ZUM: Z'y less c times the centring vector (c the number of entries).
zum <- c(0.1, 0, -0.05, 0.2)
A <- solve(t(X) %*% Z %*% W0 %*% t(Z) %*% X)
b <- A %*% t(X) %*% Z %*% W0 %*% (t(Z) %*% y - n * zum)
put("zum.beta", b)
writeLines(out, "options_values.txt")
