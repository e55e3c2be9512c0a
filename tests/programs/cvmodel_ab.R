# Reference values of cvmodel_ab.vkp: the covariance-model likelihoods written out and
# maximised with optim, and the unrestricted likelihood and the ratio statistic.
S <- matrix(c(2.0, 0.6, 0.3, 0.6, 1.5, 0.4, 0.3, 0.4, 1.2), 3, 3); T <- 200; n <- 3
logLu <- -T * n / 2 * log(2 * pi) - (n + log(det(S))) * T / 2
# A u = B v with D the identity: A lower triangular with a32 = 0, B diagonal.
ab <- function(p) { A <- diag(3); A[2, 1] <- p[1]; A[3, 1] <- p[2]
  F <- solve(diag(p[3:5]), A); d <- diag(F %*% S %*% t(F))
  T * n / 2 * log(2 * pi) + T / 2 * sum(d) - T * log(abs(det(F))) }
o1 <- optim(c(0, 0, 1, 1, 1), ab, method = "BFGS", control = list(reltol = 1e-15, maxit = 1000))
print(c(o1$par, -o1$value, 2 * (logLu + o1$value)), digits = 10)
# B alone (F = B^-1), B unit lower triangular with b32 = 0, D concentrated out.
bo <- function(p) { B <- diag(3); B[2, 1] <- p[1]; B[3, 1] <- p[2]
  F <- solve(B); d <- diag(F %*% S %*% t(F))
  T * n / 2 * log(2 * pi) + T * n / 2 + T / 2 * sum(log(d)) - T * log(abs(det(F))) }
o2 <- optim(c(0, 0), bo, method = "BFGS", control = list(reltol = 1e-15, maxit = 1000))
print(c(o2$par, -o2$value, 2 * (logLu + o2$value)), digits = 10)
print(logLu, digits = 10)
