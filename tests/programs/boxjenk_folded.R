# Reference values for boxjenk_folded.vkp: exact ML of ARIMA models on series with missing
# values by R's arima (method = "ML"), which puts the differencing into its state-space
# form with a prior on the values before the first entry that is diffuse in the limit:
# kappa = 1e10 takes it close to that limit (its default 1e6 leaves the airline model's
# log likelihood about 0.003 above the exact one).
# Run: Rscript boxjenk_folded.R (writes boxjenk_folded.csv, prints the values)
set.seed(4242)
n <- 150
e <- arima.sim(list(ar = 0.5, ma = 0.3), n = n)
y <- cumsum(0.3 + as.numeric(e))
x <- round(sin((1:n) / 7) * 3 + rnorm(n), 6)
u <- cumsum(as.numeric(arima.sim(list(ar = 0.6), n = n)))
z <- 2 + 0.5 * x + u
y <- round(y, 6); z <- round(z, 6)
y[c(40, 41, 97)] <- NA
z[c(25, 110)] <- NA
write.csv(data.frame(y = y, x = x, z = z), "boxjenk_folded.csv", row.names = FALSE, na = "NA")
d <- read.csv("boxjenk_folded.csv")
ctl <- list(reltol = 1e-14, maxit = 5000)
show <- function(label, f) cat(label, sprintf("%.6f", coef(f)), " sigma2", sprintf("%.10g", f$sigma2),
                                " loglik", sprintf("%.10g", f$loglik), " nobs", f$nobs, "\n")
# ARIMA(1,1,1) with a drift: the regressor 1..n differenced is the constant.
show("ARIMA(1,1,1), drift:", arima(d$y, c(1, 1, 1), xreg = 1:n, method = "ML", kappa = 1e10, optim.control = ctl))
show("ARIMA(1,1,1):", arima(d$y, c(1, 1, 1), method = "ML", kappa = 1e10, optim.control = ctl))
# x in levels (without APPLYDIFFS): Delta y - b x is ARMA, y less b times the cumulated x
# is ARIMA.
show("ARIMA(1,1,1), x in levels:", arima(d$y, c(1, 1, 1), xreg = cumsum(d$x), method = "ML", kappa = 1e10,
                                         optim.control = ctl))
# From the second entry, a drift and the input x at delay 1 in levels.
show("ARIMA(1,1,1) from 2, drift, x{1} in levels:", arima(d$y[2:n], c(1, 1, 1), xreg = cbind(1:(n - 1), cumsum(d$x[1:(n - 1)])),
                                                          method = "ML", kappa = 1e10, optim.control = ctl))
# Regression on x with ARIMA(1,1,0) errors.
show("ARIMA(1,1,0), xreg x:", arima(d$z, c(1, 1, 0), xreg = d$x, method = "ML", kappa = 1e10, optim.control = ctl))
# The airline model on the log passenger numbers with two values missing.
ap <- read.csv("esmooth_air.csv")[[1]]
lap <- log(ap)
lap[c(75, 104)] <- NA
show("airline, gaps at 1955:3 and 1957:8:", arima(lap, c(0, 1, 1), seasonal = list(order = c(0, 1, 1), period = 12),
                                                 method = "ML", kappa = 1e10, optim.control = ctl))
