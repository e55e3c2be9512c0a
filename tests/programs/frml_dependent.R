# Reference values of frml_dependent.vkp: y = a (1 - exp(-b x)) by nonlinear least squares.
t <- 1:20
x <- t
y <- 5 * (1 - exp(-0.2 * x)) + 0.1 * sin(1.7 * t)
fit <- nls(y ~ a * (1 - exp(-b * x)), start = list(a = 4, b = 0.3), control = nls.control(tol = 1e-9))
u <- resid(fit)
options(digits = 12)
print(coef(fit))
print(sqrt(diag(vcov(fit))))
cat("rss", sum(u^2), "r2", 1 - sum(u^2) / sum((y - mean(y))^2), "dw", sum(diff(u)^2) / sum(u^2), "\n")
