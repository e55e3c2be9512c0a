# Reference values of nlls_options.vkp: an exponential growth curve fitted by nls, plain
# and with variance weights 1/v (SPREAD=v), written once with the data file nlls_options.csv.
set.seed(1414)
n <- 20
x <- 1:n
v <- round(0.5 + x / 10, 2)
y <- round(5 * (1 - exp(-0.15 * x)) + rnorm(n) * 0.1 * sqrt(v), 4)
write.csv(data.frame(y = y, x = x, v = v), "nlls_options.csv", row.names = FALSE, quote = FALSE)
d <- read.csv("nlls_options.csv")
fit <- nls(y ~ a * (1 - exp(-b * x)), data = d, start = list(a = 4, b = 0.1),
           control = nls.control(tol = 1e-8))
print(coef(fit), digits = 12)
print(summary(fit)$coefficients[, 2], digits = 12)
print(deviance(fit), digits = 12)
print(logLik(fit), digits = 12)
w <- nls(y ~ a * (1 - exp(-b * x)), data = d, start = list(a = 4, b = 0.1), weights = 1 / v,
         control = nls.control(tol = 1e-8))
print(coef(w), digits = 12)
print(summary(w)$coefficients[, 2], digits = 12)
print(deviance(w), digits = 12)
print(logLik(w), digits = 12)
# With a held at the bound 5: b, and the derivative of the sum of squares in a there (the
# multiplier of the binding constraint a <= 5).
f5 <- nls(y ~ 5 * (1 - exp(-b * x)), data = d, start = list(b = 0.1))
print(coef(f5), digits = 10)
print(sum(-2 * resid(f5) * (1 - exp(-coef(f5) * d$x))), digits = 8)
