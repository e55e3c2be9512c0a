# Reference values of garch_uni.vkp (run once with Rscript): the univariate likelihoods
# at fixed parameters, written out from their recursions and densities.
tt <- 1:80
y <- sin(tt) * (1 + 0.5 * cos(0.3 * tt)) + 0.2 * cos(1.7 * tt)
n <- length(y)
s0 <- mean((y - mean(y))^2)
run <- function(mu, c, a, b, d = 0, dens, sig = NULL, con = 0, q = 1) {
  u <- y - mu; h <- s0; uu <- s0; asy <- s0 / 2; total <- 0
  for (t in 1:n) {
    hh <- c + b * h + a * uu + d * asy
    l <- dens(u[t], hh)
    if (t > con) total <- total + l
    h <- hh; uu <- u[t]^2
    sel <- if (is.null(sig)) u[t] < 0 else (u[t] < 0) != (sig > 0)
    asy <- if (sel) u[t]^2 else 0
  }
  total
}
normal <- function(u, h) -0.5 * log(2 * pi) - 0.5 * (log(h) + u^2 / h)
tdens <- function(nu) function(u, h) { d <- (nu - 2) / nu
  lgamma((nu + 1) / 2) + nu / 2 * log(nu) - lgamma(nu / 2) - 0.5 * log(pi) - 0.5 * log(h) - 0.5 * log(d) -
    (nu + 1) / 2 * log(u^2 / h / d + nu) }
ged <- function(cc) function(u, h) { D <- lgamma(1.5 * cc) + cc * log(2) - lgamma(0.5 * cc)
  D / 2 - (exp(D) * u^2 / h)^(1 / cc) / 2 - 0.5 * log(h) - lgamma(cc / 2) - log(cc / 2) - cc / 2 * log(2) - log(2) }
egarch <- function(mu, c, a, b, d) {
  u <- y - mu; g <- log(s0); z <- sqrt(2 / pi); zs <- 0; total <- 0
  for (t in 1:n) { g <- c + b * g + a * z + d * zs; h <- exp(g)
    total <- total + normal(u[t], h); zs <- u[t] / sqrt(h); z <- abs(zs) }
  total
}
# ARCH(2) with CON: the first two entries stay out of the sum.
arch2 <- function(mu, c, a1, a2) { u <- y - mu; l1 <- s0; l2 <- s0; total <- 0
  for (t in 1:n) { h <- c + a1 * l1 + a2 * l2; if (t > 2) total <- total + normal(u[t], h); l2 <- l1; l1 <- u[t]^2 }
  total }
print(c(normal = run(0.01, 0.05, 0.1, 0.8, dens = normal),
        t = run(0.01, 0.05, 0.1, 0.8, dens = tdens(6)),
        ged = run(0.01, 0.05, 0.1, 0.8, dens = ged(1.4)),
        asym = run(0.01, 0.05, 0.1, 0.8, 0.05, dens = normal),
        asymsig = run(0.01, 0.05, 0.1, 0.8, 0.05, dens = normal, sig = 1),
        egarch = egarch(0.01, -0.1, 0.2, 0.9, -0.05),
        arch2con = arch2(0.01, 0.1, 0.2, 0.1)), digits = 12)
