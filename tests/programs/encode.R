# Reference coefficients for encode.vkp: a regression on x1 + 2 x2 restated in x1 and x2,
# the same with x2 lagged, and the restriction that leaves x1 alone. Run with Rscript.
t <- 1:20
# t*t/20 is an INTEGER division in the program.
x1 <- t; x2 <- floor(t^2 / 20) + 1; y <- 2 + 0.5 * x1 - 0.25 * x2 + sin(t)
show <- function(m, w) {
  b <- coef(m); s <- sqrt(diag(vcov(m)))
  print(rbind(coef = c(b[1], b[2] * w), se = c(s[1], s[2] * w)), digits = 10)
}
show(lm(y ~ I(x1 + 2 * x2)), c(1, 2))
x2l <- c(NA, x2[-20])
show(lm(y ~ I(x1 + 2 * x2l)), c(1, 2))
print(summary(lm(y ~ x1))$coefficients, digits = 10)
