# Reference values for boxjenk.vkp: R's arima by conditional sum of squares (CSS) and by
# exact maximum likelihood (ML) on simulated series (written to boxjenk_sim.csv) and on
# the log air passenger numbers (esmooth_air.csv). Run: Rscript boxjenk.R
# Likelihood convention: the full Gaussian log likelihood with its 2 pi constant, the
# variance concentrated out (sigma2 = sum of squared standardised errors / n). For the
# airline model the likelihood is that of the differenced series (R's ML with d > 0 uses
# an approximate diffuse prior instead, so the differenced series is fitted directly).
set.seed(20261227)
n <- 200
e <- rnorm(n + 50)
ar1 <- 10 + arima.sim(list(ar = 0.6), n = n, innov = e[51:(n+50)], n.start = 50, start.innov = e[1:50])
ma1 <- arima.sim(list(ma = -0.5), n = n)
arma11 <- 5 + arima.sim(list(ar = 0.7, ma = 0.3), n = n)
arma21 <- arima.sim(list(ar = c(0.5, 0.3), ma = -0.4), n = n)
x <- round(cumsum(rnorm(n)) + 5, 6)
y <- round(2 + 0.5 * x + arima.sim(list(ar = 0.6, ma = 0.3), n = n), 6)
write.csv(data.frame(ar1 = round(as.numeric(ar1), 6), ma1 = round(as.numeric(ma1), 6),
  arma11 = round(as.numeric(arma11), 6), arma21 = round(as.numeric(arma21), 6), x = x, y = y),
  "boxjenk_sim.csv", row.names = FALSE)
d <- read.csv("boxjenk_sim.csv")
lap <- log(read.csv("esmooth_air.csv")$ap)
ctl <- list(reltol = 1e-14, maxit = 5000)
show <- function(name, fit) {
  cat(name, "coef:", sprintf("%.6f", coef(fit)), " sigma2:", sprintf("%.10g", fit$sigma2),
      " loglik:", sprintf("%.10g", fit$loglik), " rss:", sprintf("%.10g", sum(fit$residuals^2, na.rm = TRUE)), "\n")
}
for (m in c("CSS", "ML")) {
  show(paste(m, "ar1"), arima(d$ar1, c(1,0,0), method = m, optim.control = ctl))
  show(paste(m, "ma1"), arima(d$ma1, c(0,0,1), include.mean = FALSE, method = m, optim.control = ctl))
  show(paste(m, "arma11"), arima(d$arma11, c(1,0,1), method = m, optim.control = ctl))
  show(paste(m, "arma21"), arima(d$arma21, c(2,0,1), include.mean = FALSE, method = m, optim.control = ctl))
  show(paste(m, "airline"), arima(lap, c(0,1,1), seasonal = list(order = c(0,1,1), period = 12), method = m, optim.control = ctl))
}
w <- diff(diff(lap, 12))
show("ML airline differenced first", arima(w, c(0,0,1), seasonal = list(order = c(0,0,1), period = 12), include.mean = FALSE,
     method = "ML", optim.control = ctl))
# Forecasts of the airline model (R's ML fit), 1961:1 and 1961:12.
f <- arima(lap, c(0,1,1), seasonal = list(order = c(0,1,1), period = 12), method = "ML", optim.control = ctl)
cat("airline forecasts:", sprintf("%.6f", predict(f, n.ahead = 12)$pred[c(1, 12)]), "\n")
# ARIMA(1,1,0) with a drift constant by CSS and its forecasts.
f <- arima(d$ar1, c(1,0,0), method = "CSS", optim.control = ctl)
cat("ar1 CSS forecasts:", sprintf("%.6f", predict(f, n.ahead = 12)$pred[c(1, 12)]), "\n")
f <- arima(d$ma1, c(0,0,1), include.mean = FALSE, method = "CSS", optim.control = ctl)
cat("ma1 CSS forecasts:", sprintf("%.6f", predict(f, n.ahead = 2)$pred), "\n")
# Regression with ARMA(1,1) errors by exact ML.
show("ML regression", arima(d$y, c(1,0,1), xreg = d$x, method = "ML", optim.control = ctl))
