# Reference values for the transfer-function fit of boxjenk_tf.vkp: the conditional
# least-squares objective of BOXJENK(AR=1,CONSTANT,INPUTS=1) with the card "# x 2 1 3",
# written out here independently and minimised with optim. Writes boxjenk_tf.csv.
# Run: Rscript boxjenk_tf.R
set.seed(4021)
n <- 200
x <- as.numeric(arima.sim(list(ar = 0.5), n = n)) + 2
xs <- as.numeric(stats::filter(x, 0.6, method = "recursive"))
y <- 1 + 0.8 * c(rep(0, 3), xs[1:(n-3)]) + 0.4 * c(rep(0, 4), xs[1:(n-4)]) - 0.3 * c(rep(0, 5), xs[1:(n-5)]) +
     as.numeric(arima.sim(list(ar = 0.5), n = n))
d <- data.frame(x = round(x, 6), y = round(y, 6))
write.csv(d, "boxjenk_tf.csv", row.names = FALSE)
x <- d$x; y <- d$y
# The range: y at t and t - 1 (the AR lag), x at t - 3 - 2 - 1 at the earliest: 7 .. 200;
# the deviations u from entry 6, the filtered input x* from entry 1.
rss <- function(b) {
  mu <- b[1]; phi <- b[2]; w <- b[3:5]; delta <- b[6]
  xs <- numeric(n)
  xs[1] <- x[1] / (1 + delta^2)          # the presample x*(0) = -delta x*(1)
  for (t in 2:n) xs[t] <- x[t] + delta * xs[t - 1]
  u <- rep(NA, n)
  for (t in 6:n) u[t] <- y[t] - mu - w[1] * xs[t - 3] - w[2] * xs[t - 4] - w[3] * xs[t - 5]
  e <- u[7:n] - phi * u[6:(n - 1)]
  sum(e^2)
}
f <- optim(c(0.1, 0.8, 0.1, 0.1, 0.1, 0.1), rss, method = "BFGS", control = list(reltol = 1e-16, maxit = 10000))
# optim's BFGS stops short along the flat constant direction; nlm finishes the minimum.
f <- nlm(rss, f$par, gradtol = 1e-12, steptol = 1e-14, iterlim = 1000)
cat("coefficients (CONSTANT, AR{1}, N_X{3}, N_X{4}, N_X{5}, D_X{1}):", sprintf("%.6f", f$estimate), "\n")
cat("rss:", sprintf("%.10g", f$minimum), "\n")
