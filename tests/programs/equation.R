# Reference values of equation.vkp: R's arima on the series arma11 of boxjenk_sim.csv (made
# by boxjenk.R). The equation form y = c + phi y{1} + theta e{1} has c = mu (1 - phi).
# Run: Rscript equation.R
d <- read.csv("boxjenk_sim.csv")
ctl <- list(reltol = 1e-14, maxit = 5000)
f <- arima(d$arma11, c(1,0,1), method = "CSS", optim.control = ctl)
b <- coef(f)
cat("CSS: c, phi, theta:", sprintf("%.6f", c(b[3] * (1 - b[1]), b[1], b[2])),
    " rss:", sprintf("%.10g", sum(f$residuals^2, na.rm = TRUE)), "\n")
f <- arima(d$arma21, c(2,0,2), method = "CSS", optim.control = ctl)
b <- coef(f)
cat("ARMA(2,2) of arma21: c, phi1, phi2, theta1, theta2:",
    sprintf("%.6f", c(b[5] * (1 - b[1] - b[2]), b[1:4])),
    " rss:", sprintf("%.10g", sum(f$residuals^2, na.rm = TRUE)), "\n")
# Given coefficients phi 0.7, theta 0.4, c 1.2 (mu 4): the residual sum of squares and the
# forecasts of entries 201 to 206.
g <- arima(d$arma11, c(1,0,1), fixed = c(0.7, 0.4, 1.2 / (1 - 0.7)), transform.pars = FALSE,
           method = "CSS")
cat("fixed rss:", sprintf("%.10g", sum(g$residuals^2, na.rm = TRUE)), "\n")
cat("forecasts:", sprintf("%.9f", predict(g, n.ahead = 6)$pred), "\n")
