# Reference values of ar1.vkp (run once with Rscript, then gretlcli -b ar1.inp on the file
# this writes): the data of ar1.vkp, nlme's maximum-likelihood AR(1) regression and the
# minimum of the Prais-Winsten sum of squares (first entry kept, scaled by sqrt(1 - rho^2)).
t <- 1:40; x <- t + 3 * sin(t); e <- numeric(40)
for (i in 2:40) e[i] <- 0.6 * e[i - 1] + 0.8 * sin(2.3 * i) + 0.3 * cos(5.1 * i)
y <- 2 + 0.5 * x + e
write.csv(data.frame(x = x, y = y), "ar1_data.csv", row.names = FALSE)
library(nlme)
g <- gls(y ~ x, correlation = corAR1(), method = "ML")
print(c(coef(g), coef(g$modelStruct$corStruct, unconstrained = FALSE), logLik(g)), digits = 10)
X <- cbind(1, x)
fit <- function(r) { f <- sqrt(1 - r^2)
  ys <- c(f * y[1], y[-1] - r * y[-40]); Xs <- rbind(f * X[1, ], X[-1, ] - r * X[-40, ])
  b <- qr.solve(Xs, ys); list(b = b, S = sum((ys - Xs %*% b)^2)) }
r <- optimize(function(r) fit(r)$S, c(-0.99, 0.99), tol = 1e-12)$minimum
print(c(fit(r)$b, r), digits = 10)
