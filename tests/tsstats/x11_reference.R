# Reference values for the X-11 tests (x11_test.cpp), written to x11_reference.txt.
# Run once with: Rscript x11_reference.R
#
# 1. Musgrave end weights found as the solution of their defining problem: the asymmetric
#    weights u (length M) that minimise the expected squared revision against the
#    symmetric Henderson weights w when the data are a local line plus white noise, with
#    (slope / noise)^2 = 4 / (pi R^2) and the weights summing to 1. The quadratic problem
#    is solved by its KKT system, independently of the closed form.
# 2. The stable, Kruskal-Wallis and moving seasonality tests on a simulated monthly SI
#    series, from anova(lm()) and kruskal.test().
henderson <- function(n) {
  m <- (n + 3) / 2
  j <- -((n - 1) / 2):((n - 1) / 2)
  315 * ((m - 1)^2 - j^2) * (m^2 - j^2) * ((m + 1)^2 - j^2) * (3 * m^2 - 16 - 11 * j^2) /
    (8 * m * (m^2 - 1) * (4 * m^2 - 1) * (4 * m^2 - 9) * (4 * m^2 - 25))
}
musgrave <- function(w, M, R) {
  k <- 4 / (pi * R^2)
  L <- length(w)
  z <- (0:(L - 1)) - (L - 1) / 2          # positions about the symmetric filter's centre
  s <- sum(w * z)
  zm <- z[1:M]
  A <- rbind(cbind(2 * (diag(M) + k * zm %o% zm), rep(1, M)), c(rep(1, M), 0))
  b <- c(2 * (w[1:M] + k * s * zm), 1)
  solve(A, b)[1:M]                          # oldest first, the last weight on the newest value
}
out <- character(0)
put <- function(name, v) out <<- c(out, paste(name, paste(sprintf("%.17g", v), collapse = " ")))
for (spec in list(c(13, 3.5), c(9, 1.0), c(23, 4.5), c(5, 0.001))) {
  n <- spec[1]; R <- spec[2]; w <- henderson(n)
  for (M in ((n + 1) / 2):(n - 1)) put(sprintf("musgrave.%d.%d", n, M), musgrave(w, M, R))
}
w5 <- henderson(5)
for (M in 3:5) put(sprintf("musgrave.7.%d", M), musgrave(w5, M, 0.001))

set.seed(11)
n <- 108                                   # nine years from January
t <- 1:n
period <- factor((t - 1) %% 12 + 1)
year <- factor((t - 1) %/% 12 + 1)
amp <- 0.05 + 0.002 * ((t - 1) %/% 12)     # a slowly growing seasonal amplitude
si <- 1 + amp * sin(2 * pi * t / 12) + rnorm(n, sd = 0.01)
put("si", si)
a <- anova(lm(si ~ period))
put("stable", c(a[1, "Sum Sq"], a[2, "Sum Sq"], a[1, "F value"], a[1, "Pr(>F)"]))
k <- kruskal.test(si ~ period)
put("kw", c(k$statistic, k$p.value))
d <- abs(si - 1)
m <- anova(lm(d ~ year + period))
put("moving", c(m["year", "Sum Sq"], m["Residuals", "Sum Sq"], m["year", "F value"], m["year", "Pr(>F)"]))
dd <- si[4:n] - si[1:(n - 3)]
pd <- period[4:n]
a <- anova(lm(dd ~ pd))
put("stable.diff", c(a[1, "Sum Sq"], a[2, "Sum Sq"], a[1, "F value"], a[1, "Pr(>F)"]))
writeLines(out, "x11_reference.txt")
