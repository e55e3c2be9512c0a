# Reference values for iterate.vkp: R's arima by conditional sum of squares (CSS) on the
# series of boxjenk_sim.csv (made by boxjenk.R), the constant of the equation form
# y = c + phi y{1} + theta e{1} being mu (1 - phi); and the autocovariance start value of
# an AR(1) (INITIAL). Run: Rscript iterate.R
d <- read.csv("boxjenk_sim.csv")
ctl <- list(reltol = 1e-14, maxit = 5000)
f <- arima(d$ma1, c(0,0,1), include.mean = FALSE, method = "CSS", optim.control = ctl)
cat("MA(1):", sprintf("%.6f", coef(f)), " rss:", sprintf("%.10g", sum(f$residuals^2, na.rm = TRUE)), "\n")
f <- arima(d$arma11, c(1,0,1), method = "CSS", optim.control = ctl)
b <- coef(f)
cat("ARMA(1,1): phi, theta, c:", sprintf("%.6f", c(b[1], b[2], b[3] * (1 - b[1]))),
    " rss:", sprintf("%.10g", sum(f$residuals^2, na.rm = TRUE)), "\n")
g <- acf(d$ar1, lag.max = 1, type = "covariance", plot = FALSE)$acf
phi <- g[2] / g[1]
cat("AR(1) start values: phi, constant:", sprintf("%.8f", c(phi, (1 - phi) * mean(d$ar1))), "\n")
