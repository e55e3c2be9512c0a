# Reference values of nlls_euler.vkp: the Euler equation beta * g^(-gamma) * r - 1 = e by
# nonlinear instrumental variables (instruments constant, g{1}, r{1}, weights (Z'Z)^-1),
# written once with the data file nlls_euler.csv. The criterion is minimised by nlminb
# from the estimates of a Gauss-Newton pass; the covariance is s^2 (D'Z W Z'D)^-1 with
# s^2 = e'e / (N - 2) and analytic derivatives D.
set.seed(4242)
n <- 81
g <- round(exp(0.02 + 0.02 * rnorm(n)), 6)
r <- round(exp(0.04 + 2 * (log(g) - 0.02) + 0.03 * rnorm(n)), 6)
write.csv(data.frame(g = g, r = r), "nlls_euler.csv", row.names = FALSE, quote = FALSE)
d <- read.csv("nlls_euler.csv")
t <- 2:n
Z <- cbind(1, d$g[t - 1], d$r[t - 1])
W <- solve(crossprod(Z))
res <- function(p) p[1] * d$g[t]^(-p[2]) * d$r[t] - 1
q <- function(p) { m <- crossprod(Z, res(p)); drop(t(m) %*% W %*% m) }
D <- function(p) cbind(d$g[t]^(-p[2]) * d$r[t], -p[1] * log(d$g[t]) * d$g[t]^(-p[2]) * d$r[t])
p <- c(0.95, 1)
for (i in 1:100) {
  e <- res(p); A <- D(p)
  H <- t(A) %*% Z %*% W %*% t(Z) %*% A
  p <- p - drop(solve(H, t(A) %*% Z %*% W %*% t(Z) %*% e))
}
fit <- nlminb(p, q, control = list(rel.tol = 1e-15, x.tol = 1e-15))
p <- fit$par
e <- res(p); A <- D(p)
s2 <- sum(e^2) / (length(e) - 2)
V <- s2 * solve(t(A) %*% Z %*% W %*% t(Z) %*% A)
print(p, digits = 12)
print(sqrt(diag(V)), digits = 12)
print(q(p), digits = 12)
print(q(p) / s2, digits = 12)
