# Reference values for report_build.vkp: the coefficients, standard errors and
# t-statistics of the two regressions the report gathers (printed to 3 decimals).
t <- 1:20
x1 <- t; x2 <- (t - 10)^2; x3 <- sin(t)
y <- 1 + 0.5 * x1 + 0.1 * x2 + cos(t)
for (f in list(y ~ x1 + x2, y ~ x1 + x3)) {
  s <- coef(summary(lm(f)))
  print(round(s[, 1:3], 3))
}
