# Reference values of maximize_probit.vkp: the probit fit of y on x by glm, written once
# with the data file maximize_probit.csv (values rounded to 4 decimals as stored).
set.seed(2718)
n <- 60
x <- round(rnorm(n), 4)
y <- as.integer(0.3 + 0.8 * x + rnorm(n) > 0)
g <- rep(1:6, each = 10)
write.csv(data.frame(y = y, x = x, g = g), "maximize_probit.csv", row.names = FALSE, quote = FALSE)
d <- read.csv("maximize_probit.csv")
fit <- glm(y ~ x, family = binomial(link = "probit"), data = d, control = glm.control(epsilon = 1e-14, maxit = 100))
print(coef(fit), digits = 12)
print(logLik(fit), digits = 14)
# The outer product of the per-entry scores at the estimates, inverted: the BHHH
# covariance.
b <- coef(fit)
z <- b[1] + b[2] * d$x
lam <- ifelse(d$y == 1, dnorm(z) / pnorm(z), -dnorm(z) / (1 - pnorm(z)))
G <- cbind(lam, lam * d$x)
print(sqrt(diag(solve(crossprod(G)))), digits = 12)
# Clustered by g: the OPG inverse around the cluster sums of the scores.
V <- solve(crossprod(G))
S <- rowsum(G, d$g)
print(sqrt(diag(V %*% crossprod(S) %*% V)), digits = 12)
