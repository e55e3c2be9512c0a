# Reference values of garch_mean.vkp (run once with Rscript): minus the objective of
# METHOD=EVA of a GARCH(1,1) whose mean holds the conditional variance (h_t, and h_{t-1})
# or the lagged residual u_{t-1} (u_0 = 0); the presample variance and squared residual are
# the sample variance of y about its mean.
tt <- 1:80
y <- 0.3 * sin(tt) * (1 + 0.5 * cos(0.3 * tt)) + 0.1 * cos(1.7 * tt)
n <- 80
s0 <- mean((y - mean(y))^2)
ll <- function(mu, delta, theta, c0, a, b, hlag = 0) {
  h <- numeric(n); u <- numeric(n); total <- 0
  for (t in 1:n) {
    hp <- if (t > 1) h[t - 1] else s0; up <- if (t > 1) u[t - 1]^2 else s0
    h[t] <- c0 + a * up + b * hp
    hm <- if (hlag == 0) h[t] else if (t > 1) h[t - 1] else s0
    u[t] <- y[t] - mu - delta * hm - theta * (if (t > 1) u[t - 1] else 0)
    total <- total - 0.5 * log(2 * pi) - 0.5 * (log(h[t]) + u[t]^2 / h[t])
  }
  c(total, h[1:2], u[1:2])
}
print(ll(0.02, 0.5, 0, 0.01, 0.1, 0.7), digits = 12)
print(ll(0.02, 0.5, 0, 0.01, 0.1, 0.7, hlag = 1), digits = 12)
print(ll(0.02, 0, 0.3, 0.01, 0.1, 0.7), digits = 12)
