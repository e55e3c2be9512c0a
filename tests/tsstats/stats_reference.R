# Reference values for the statistics program tests, computed once with base R and kept in
# stats_reference.txt ("name value value ..." per line). Run: Rscript stats_reference.R
set.seed(20261226)
n <- 24
x <- round(rnorm(n) + 0.6 * sin(1:n), 4)
y <- round(0.5 * c(0, head(x, -1)) + rnorm(n, sd = 0.7), 4)
w <- round(runif(n, 0.2, 2), 2)
out <- list(x = x, y = y, w = w)

moments <- function(v, wt = rep(1, length(v))) {
  ne <- sum(wt)^2 / sum(wt^2)
  mu <- sum(wt * v) / sum(wt)
  m <- function(k) sum(wt * (v - mu)^k) / sum(wt)
  var <- m(2) * ne / (ne - 1)
  s <- sqrt(var)
  skew <- m(3) * ne^2 / ((ne - 1) * (ne - 2)) / s^3
  kurt <- ((ne + 1) * m(4) - 3 * (ne - 1) * m(2)^2) * ne^2 / ((ne - 1) * (ne - 2) * (ne - 3)) / s^4
  c(mu, var, skew, kurt, ne * (skew^2 / 6 + kurt^2 / 24))
}
# Unweighted: R's own mean and var; skewness and kurtosis of type 2 (the bias-corrected
# G1 and G2) written out from the moments.
g <- function(v) {
  k <- length(v); m2 <- mean((v - mean(v))^2)
  g1 <- mean((v - mean(v))^3) / m2^1.5; g2 <- mean((v - mean(v))^4) / m2^2 - 3
  G1 <- g1 * sqrt(k * (k - 1)) / (k - 2)
  G2 <- ((k + 1) * g2 + 6) * (k - 1) / ((k - 2) * (k - 3))
  c(mean(v), var(v), G1, G2, k * (G1^2 / 6 + G2^2 / 24))
}
fr <- c(0, 1, 0.01, 0.99, 0.05, 0.95, 0.10, 0.90, 0.25, 0.75, 0.5)
out$sta <- g(x)
out$sta.fractiles <- quantile(x, fr, type = 7, names = FALSE)
out$sta.weighted <- moments(x, w)
xm <- x; xm[c(3, 10, 17)] <- NA
out$xmissing <- xm
out$sta.missing <- g(na.omit(xm))
out$sta.missing.fractiles <- quantile(xm, fr, type = 7, na.rm = TRUE, names = FALSE)

m <- 6
out$acf <- acf(x, lag.max = m, demean = TRUE, plot = FALSE)$acf[-1]
out$acv <- acf(x, lag.max = m, type = "covariance", demean = TRUE, plot = FALSE)$acf
out$pacf <- pacf(x, lag.max = m, plot = FALSE)$acf
yw <- ar.yw(x, aic = FALSE, order.max = m, demean = TRUE)$ar
psi <- c(-1, yw)
q <- sapply(0:m, function(k) sum(psi[1:(m + 1 - k)] * psi[(1 + k):(m + 1)]))
out$iacf <- (q / q[1])[-1]
bt <- Box.test(x, lag = m, type = "Ljung-Box", fitdf = 2)
out$ljungbox <- c(bt$statistic, bt$p.value)
burg <- ar.burg(x, aic = FALSE, order.max = m, demean = TRUE)
out$burg.pacf <- burg$partialacf
out$burg.acf <- ARMAacf(ar = burg$ar, lag.max = m)[-1]
# Autocorrelations with interior missing values: the missing places are zero deviations,
# the mean and the autocovariance divisor use the usable values only.
d <- xm - mean(xm, na.rm = TRUE); d[is.na(d)] <- 0
out$acf.missing <- sapply(1:m, function(k) sum(d[1:(n - k)] * d[(1 + k):n]) / sum(d^2))
out$ccf <- ccf(x, y, lag.max = 6, plot = FALSE)$acf
cc <- out$ccf; names(cc) <- -6:6
lb <- function(lags) n * (n + 2) * sum(cc[as.character(lags)]^2 / (n - abs(lags)))
out$cross.q <- c(lb(1:3), lb(-3:-1), lb(-3:3), lb(1:6), lb(-6:-1), lb(-6:6))

# Kernel densities as exact sums over the observations at five grid points.
h <- n^(-0.2) * (quantile(x, 0.75, type = 7) - quantile(x, 0.25, type = 7)) * 0.79
grid <- seq(min(x), max(x), length.out = 5)
dens <- function(K, cst) sapply(grid, function(p) sum(K((x - p) / h)) / (cst * h * n))
out$bandwidth <- unname(h)
out$density.epa <- dens(function(u) ifelse(abs(u) < 1, 1 - u^2, 0), 4 / 3)
out$density.tri <- dens(function(u) ifelse(abs(u) < 1, 1 - abs(u), 0), 1)
out$density.gau <- dens(function(u) exp(-u^2 / 2), sqrt(2 * pi))
out$density.log <- dens(function(u) exp(u) / (1 + exp(u))^2, 1)
out$density.fla <- dens(function(u) ifelse(abs(u) < 1, 0.5, 0), 1)
out$density.par <- dens(function(u) ifelse(abs(u) < 0.5, 4 / 3 - 8 * u^2 * (1 - abs(u)),
                                    ifelse(abs(u) < 1, 8 / 3 * (1 - abs(u))^3, 0)), 1)
out$derivative.gau <- sapply(grid, function(p) { u <- (x - p) / h; sum(u * exp(-u^2 / 2)) / (sqrt(2 * pi) * h^2 * n) })
# A histogram on the input grid -1, 0, 1, 2: edges at the midpoints, the outer ones half a
# step outside.
hg <- c(-1, 0, 1, 2)
edges <- c(-1.5, -0.5, 0.5, 1.5, 2.5)
inside <- x[x >= -1.5]
counts <- hist(pmin(inside, 2.5), breaks = edges, right = FALSE, plot = FALSE)$counts
out$histogram.counts <- counts
out$histogram.density <- counts / (diff(edges) * sum(counts))

# Nonparametric regression of y on x at five interior grid points.
ng <- seq(-1, 1.5, length.out = 5)
hx <- n^(-0.2) * (quantile(x, 0.75, type = 7) - quantile(x, 0.25, type = 7)) * 0.79
out$npreg.grid <- ng
out$npreg.nad <- sapply(ng, function(p) { k <- ifelse(abs((x - p) / hx) < 1, 1 - ((x - p) / hx)^2, 0); sum(k * y) / sum(k) })
out$npreg.nn <- sapply(ng, function(p) { o <- order(abs(x - p)); mean(y[o[1:12]]) })
fit <- loess(y ~ x, degree = 1, span = 0.5, family = "gaussian", surface = "direct")
out$npreg.low <- predict(fit, data.frame(x = ng))

# The Ljung-Box Q of least-squares residuals over lags 1 to 6 (24 observations).
lbr <- Box.test(residuals(lm(y ~ x)), lag = 6, type = "Ljung-Box")
out$linreg.q <- c(lbr$statistic, lbr$p.value)

con <- file("stats_reference.txt", "w")
for (nm in names(out)) writeLines(paste(nm, paste(sprintf("%.17g", out[[nm]]), collapse = " ")), con)
close(con)
