# Writes r_reference.txt: values of the distribution, special and complex built-in
# functions computed by R (with the mvtnorm package for the bivariate normal), for
# builtins_values_test.cpp. Run once from this folder with Debian's r-base-core and
# r-cran-mvtnorm:
#   Rscript r_reference.R > r_reference.txt
# Each line: an expression as a program writes it, the value R gives for it ("NA" for a
# missing value), and optionally the relative tolerance when it is not the default.
library(mvtnorm)

rows <- character(0)
row <- function(expr, value, tol = NULL) {
  v <- if (is.na(value)) "NA" else sprintf("%.17g", value)
  rows <<- c(rows, paste(c(expr, v, if (!is.null(tol)) sprintf("%g", tol)), collapse = " "))
}
# A REAL literal as the language reads it (always with a point or an exponent).
lit <- function(x) {
  s <- sprintf("%.17g", x)
  if (!grepl("[.e]", s)) s <- paste0(s, ".0")
  s
}
call <- function(name, ...) paste0(name, "(", paste(c(...), collapse = ","), ")")
R <- function(...) sapply(c(...), lit)
I <- function(...) sapply(c(...), function(n) sprintf("%d", as.integer(n)))

# Normal.
for (x in c(-37, -20, -10, -5.5, -1.96, 0, 0.5, 1.96, 5, 8.2)) row(call("%CDF", R(x)), pnorm(x))
for (z in c(0.3, 1.96, -4, 10, 30)) row(call("%ZTEST", R(z)), 2 * pnorm(-abs(z)))
for (a in list(c(1, -1000), c(4, -80), c(1, -40), c(2, -3), c(1, 0), c(1, 3), c(0.25, 10)))
  row(call("%LOGCDF", R(a)), pnorm(a[2] / sqrt(a[1]), log.p = TRUE))
for (p in c(1e-15, 1e-10, 0.025, 0.5, 0.975, 1 - 1e-12)) row(call("%INVNORMAL", R(p)), qnorm(p))
for (x in c(-30, -5.5, -1, 0, 2)) {
  lambda <- exp(dnorm(x, log = TRUE) - pnorm(x, log.p = TRUE))
  row(call("%MILLS", R(x)), lambda)
  row(call("%DMILLS", R(x)), -(lambda + x) * lambda)
}
for (x in c(-8, 0, 1.5)) row(call("%DENSITY", R(x)), dnorm(x))
for (a in list(c(2, 1), c(0.01, 3), c(100, -20)))
  row(call("%LOGDENSITY", R(a)), dnorm(a[2], 0, sqrt(a[1]), log = TRUE))
bvn <- function(x, y, r)
  pmvnorm(upper = c(x, y), corr = matrix(c(1, r, r, 1), 2), algorithm = TVPACK(abseps = 1e-14))[1]
for (a in list(c(0, 0, 0.5), c(1.5, -2, 0.3), c(-5, -6, 0.9), c(2, 2, -0.99), c(-1, 3, 0), c(0.4, 0.7, 0.999)))
  row(call("%BICDF", R(a)), bvn(a[1], a[2], a[3]))

# Student t.
for (a in list(c(2, 10), c(0.5, 3), c(10, 5), c(50, 2), c(8, 30), c(-3, 1)))
  row(call("%TTEST", R(a)), 2 * pt(-abs(a[1]), a[2]))
for (a in list(c(-40, 4), c(-3, 10), c(0, 5), c(2.5, 7), c(6, 3)))
  row(call("%TCDF", R(a)), pt(a[1], a[2]))
for (a in list(c(0, 1), c(1.5, 4), c(-20, 6))) row(call("%TDENSITY", R(a)), dt(a[1], a[2]))
for (a in list(c(0.05, 10), c(1e-12, 10), c(1e-20, 5), c(1e-100, 30), c(0.5, 2), c(0.999, 4)))
  row(call("%INVTTEST", R(a)), qt(a[1] / 2, a[2], lower.tail = FALSE))
for (a in list(c(1e-12, 6), c(0.3, 8), c(0.975, 20), c(0.999999, 3)))
  row(call("%INVTCDF", R(a)), qt(a[1], a[2]))
for (a in list(c(1, 5, 0.5), c(3, 10, 2), c(-1, 4, 1)))
  row(call("%TDENSITYNC", R(a)), dt(a[1], a[2], a[3]))
for (a in list(c(1, 5, 0.5), c(3, 10, 2), c(-2, 4, 1), c(8, 20, 3)))
  row(call("%TCDFNC", R(a)), pt(a[1], a[2], a[3]))
# The t log density: the variance is that of the t (scale v (nu - 2)/nu), or for the
# STD form that of the underlying normal (scale v).
for (a in list(c(2, 0.7, 5), c(1, -3, 4)))
  row(call("%LOGTDENSITY", R(a)), dt(a[2] / sqrt(a[1] * (a[3] - 2) / a[3]), a[3], log = TRUE) -
        0.5 * log(a[1] * (a[3] - 2) / a[3]))
for (a in list(c(2, 0.7, 5), c(1, -3, 4)))
  row(call("%LOGTDENSITYSTD", R(a)), dt(a[2] / sqrt(a[1]), a[3], log = TRUE) - 0.5 * log(a[1]))

# Chi-square and F.
for (a in list(c(3.84, 1), c(0.5, 3), c(100, 5), c(1000, 10), c(20, 30)))
  row(call("%CHISQR", R(a)), pchisq(a[1], a[2], lower.tail = FALSE))
for (a in list(c(0.5, 1), c(3, 4), c(200, 150))) row(call("%CHISQRDENSITY", R(a)), dchisq(a[1], a[2]))
for (a in list(c(3, 2, 1.5), c(10, 4, 3), c(0.5, 1, 2), c(50, 3, 10), c(1, 5, 20))) {
  args <- c(R(a[1]), I(a[2]), R(a[3]))
  row(call("%CHISQRNC", args), pchisq(a[1], a[2], a[3]))
  row(call("%CHISQRNCDENSITY", args), dchisq(a[1], a[2], a[3]))
}
for (a in list(c(0.05, 1), c(1e-13, 5), c(1e-20, 3), c(1e-200, 10), c(0.9, 5)))
  row(call("%INVCHISQR", R(a)), qchisq(a[1], a[2], lower.tail = FALSE))
for (a in list(c(0.5, 3, 2), c(0.95, 2, 5), c(0.01, 4, 1)))
  row(call("%INVCHISQRNC", c(R(a[1]), I(a[2]), R(a[3]))), qchisq(a[1], a[2], a[3]))
for (a in list(c(3.2, 2, 30), c(1, 5, 5), c(50, 3, 100), c(1000, 4, 10)))
  row(call("%FTEST", R(a)), pf(a[1], a[2], a[3], lower.tail = FALSE))
for (a in list(c(0.05, 2, 30), c(1e-15, 3, 20), c(0.5, 1, 1)))
  row(call("%INVFTEST", R(a)), qf(a[1], a[2], a[3], lower.tail = FALSE))

# Counts.
for (a in list(c(2, 3), c(10, 2), c(0.5, 0), c(50, 80), c(100, 40), c(3, 2.5)))
  row(call("%POISSON", R(a)), ppois(a[2], a[1]))
for (a in list(c(2, 3), c(0, 0), c(30, 0), c(1000, 900))) row(call("%POISSONK", R(a)), dpois(a[2], a[1]))
for (a in list(c(2, 3), c(1e5, 5))) row(call("%LOGPOISSONK", R(a)), dpois(a[2], a[1], log = TRUE))
for (a in list(c(3, 2, 0.4), c(0, 5, 0.7), c(20, 3.5, 0.2), c(100, 2, 0.9))) {
  row(call("%NEGBIN", R(a)), dnbinom(a[1], size = a[2], prob = a[3]))
  row(call("%LOGNEGBIN", R(a)), dnbinom(a[1], size = a[2], prob = a[3], log = TRUE))
}
for (n in c(0, 5, 20, 170)) row(call("%FACTORIAL", I(n)), factorial(n))
for (a in list(c(10, 3), c(50, 25), c(5.5, 2), c(100, 50), c(0.5, 3))) row(call("%BINOMIAL", R(a)), choose(a[1], a[2]))

# Gamma and beta families, Bessel, logistic.
for (x in c(0.5, 5, -1.5, 171, 1e-5, -20.5)) row(call("%GAMMA", R(x)), gamma(x))
for (x in c(0.5, 1e-300, 100, 1e10, -2.5)) row(call("%LNGAMMA", R(x)), lgamma(x))
for (x in c(1e-5, 0.5, 1, 10, 1e6)) {
  row(call("%DIGAMMA", R(x)), digamma(x))
  row(call("%TRIGAMMA", R(x)), trigamma(x))
}
for (a in list(c(0.5, 0.5), c(100, 200), c(1e-3, 5))) row(call("%LNBETA", R(a)), lbeta(a[1], a[2]))
for (a in list(c(0.3, 2, 3), c(0.001, 5, 2), c(0.999, 0.5, 0.5), c(0.5, 200, 300), c(0.2, 1e-3, 1)))
  row(call("%BETAINC", R(a)), pbeta(a[1], a[2], a[3]))
for (a in list(c(0.3, 2, 3), c(0.01, 0.5, 4)))
  row(call("%LOGBETADENSITY", R(a)), dbeta(a[1], a[2], a[3], log = TRUE))
for (a in list(c(1, 0.5), c(10, 2), c(0.01, 5), c(150, 100), c(1e-5, 1e-3)))
  row(call("%GAMMAINC", R(a)), pgamma(a[1], a[2]))
for (a in list(c(2, 3, 0.5), c(0.1, 0.7, 2)))
  row(call("%LOGGAMMADENSITY", R(a)), dgamma(a[1], shape = a[2], scale = a[3], log = TRUE))
for (a in list(c(0, 1), c(1, 2.5), c(2, 10), c(5, 3), c(0, 50), c(10, 1)))
  row(call("%BESSELJ", c(I(a[1]), R(a[2]))), besselJ(a[2], a[1]))
for (x in c(-30, 0, 5, 100)) row(call("%LNLOGISTIC", R(x)), plogis(x, log.p = TRUE))
for (a in list(c(2, 1), c(-5, 1), c(1, 2))) row(call("%LOGISTIC", R(a)), 1 / (1 + a[2] * exp(-a[1])))

# The generalized error distribution of unit variance with shape c: exponent
# nu = 2/c, scale lambda; its distribution function by numerical integration of the
# density, its inverse through the gamma distribution of (|x|/lambda)^nu / 2.
ged <- function(c) {
  nu <- 2 / c
  lambda <- sqrt(2^(-2 / nu) * gamma(1 / nu) / gamma(3 / nu))
  list(nu = nu, lambda = lambda,
       density = function(x) nu * exp(-0.5 * abs(x / lambda)^nu) / (lambda * 2^(1 + 1 / nu) * gamma(1 / nu)))
}
for (a in list(c(1.2, 1), c(-0.7, 1.5), c(2.5, 0.5), c(0, 2))) {
  g <- ged(a[2])
  tail <- integrate(g$density, -Inf, -abs(a[1]), rel.tol = 1e-13, abs.tol = 0)$value
  row(call("%GEDCDF", R(a)), if (a[1] >= 0) 1 - tail else tail)
}
for (a in list(c(0.9, 1), c(0.1, 1.5), c(0.5, 0.7))) {
  g <- ged(a[2])
  q <- abs(2 * a[1] - 1)
  x <- g$lambda * (2 * qgamma(q, 1 / g$nu))^(1 / g$nu)
  row(call("%INVGED", R(a)), if (a[1] >= 0.5) x else -x)
}
# Generalized Pareto and extreme value, from their closed forms.
for (a in list(c(2, 0.3, 0.5, 1.5), c(1, 0, 0, 2), c(3, -0.5, 1, 1))) {
  z <- (a[1] - a[3]) / a[4]; k <- a[2]
  row(call("%GPCDF", R(a)), if (k == 0) 1 - exp(-z) else 1 - (1 - k * z)^(1 / k))
  row(call("%LOGGPDENSITY", R(a)), if (k == 0) -log(a[4]) - z else (1 / k - 1) * log(1 - k * z) - log(a[4]))
  row(call("%GEVCDF", R(a)), if (k == 0) exp(-exp(-z)) else exp(-(1 - k * z)^(1 / k)))
  row(call("%LOGGEVDENSITY", R(a)),
      if (k == 0) -z - exp(-z) - log(a[4]) else (1 / k - 1) * log(1 - k * z) - (1 - k * z)^(1 / k) - log(a[4]))
}
for (a in list(c(0.9, 0.3, 0.5, 1.5), c(0.25, 0, 0, 2))) {
  p <- a[1]; k <- a[2]; mu <- a[3]; s <- a[4]
  row(call("%INVGP", R(a)), if (k == 0) mu - s * log(1 - p) else mu + s * (1 - (1 - p)^k) / k)
  row(call("%INVGEV", R(a)), if (k == 0) mu - s * log(-log(p)) else mu + s * (1 - (-log(p))^k) / k)
}
# A quadratic form in the identity is a chi-square; Imhof's integral is summed to a
# tolerance of about 1e-6.
row("%QFORMPDF(||1.0,0.0,0.0|0.0,1.0,0.0|0.0,0.0,1.0||,2.5)", pchisq(2.5, 3), 1e-6)
row("%QFORMDPDF(||1.0,1.0,1.0,1.0||,6.0)", pchisq(6, 4), 1e-6)

# Complex scalars against R's complex arithmetic.
cx <- function(z) sprintf("%%CMPLX(%s,%s)", lit(Re(z)), lit(Im(z)))
for (z in c(complex(real = -1, imaginary = 0), complex(real = 3, imaginary = -4), complex(real = -2, imaginary = -1e-3))) {
  row(sprintf("%%REAL(%%CLOG(%s))", cx(z)), Re(log(z)))
  row(sprintf("%%IMAG(%%CLOG(%s))", cx(z)), Im(log(z)))
}
for (z in c(complex(real = 1, imaginary = 2), complex(real = -3, imaginary = 0.5))) {
  row(sprintf("%%REAL(%%CEXP(%s))", cx(z)), Re(exp(z)))
  row(sprintf("%%IMAG(%%CEXP(%s))", cx(z)), Im(exp(z)))
}
for (z in c(complex(real = -4, imaginary = 0), complex(real = 3, imaginary = 4), complex(real = -1, imaginary = 1e-5),
            complex(real = -2, imaginary = -3))) {
  row(sprintf("%%REAL(%%CSQRT(%s))", cx(z)), Re(sqrt(z)))
  row(sprintf("%%IMAG(%%CSQRT(%s))", cx(z)), Im(sqrt(z)))
}
for (z in c(complex(real = -1, imaginary = 0), complex(real = -1, imaginary = -1), complex(real = 0, imaginary = 2)))
  row(sprintf("%%ARG(%s)", cx(z)), Arg(z))
for (z in c(complex(real = 3e200, imaginary = 4e200), complex(real = -5, imaginary = 0)))
  row(sprintf("%%CABS(%s)", cx(z)), Mod(z))
row(sprintf("%%IMAG(%%CONJG(%s))", cx(complex(real = 1, imaginary = 2))), Im(Conj(complex(real = 1, imaginary = 2))))

writeLines(rows)
