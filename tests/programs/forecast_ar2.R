# Reference values of forecast_ar2.vkp: an AR(2) with a constant fitted by least squares
# (lm, as LINREG does), its dynamic forecasts from predict(arima(..., fixed=)) and their
# standard errors from the psi-weights of ARMAtoMA; written once with forecast_ar2.csv.
set.seed(3501)
n <- 80
y <- numeric(n); y[1] <- 10; y[2] <- 10
for (t in 3:n) y[t] <- 2 + 1.1 * y[t - 1] - 0.3 * y[t - 2] + rnorm(1)
y <- round(y, 4)
write.csv(data.frame(y = y), "forecast_ar2.csv", row.names = FALSE, quote = FALSE)
d <- read.csv("forecast_ar2.csv")$y
fit <- lm(d[3:n] ~ d[2:(n - 1)] + d[1:(n - 2)])
b <- coef(fit); s2 <- summary(fit)$sigma^2
print(b, digits = 12); print(s2, digits = 12)
mu <- b[1] / (1 - b[2] - b[3])
a <- arima(d, order = c(2, 0, 0), fixed = c(b[2], b[3], mu), transform.pars = FALSE)
f <- predict(a, n.ahead = 8)$pred
psi <- c(1, ARMAtoMA(ar = c(b[2], b[3]), lag.max = 7))
se <- sqrt(s2 * cumsum(psi^2))
print(as.numeric(f), digits = 12); print(se, digits = 12)
