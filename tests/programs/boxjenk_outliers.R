# Reference values for boxjenk_outliers.vkp: a monthly AR(1) series with an additive
# outlier at 2002:06, a level shift at 2004:12 and a temporary change (decay 0.7) at
# 2007:06 (written to boxjenk_outliers.csv); R's arima by exact ML with the three dummies
# as regressors. BOXJENK's level-shift dummy is -1 before the shift, so its constant is
# R's intercept less the shift. Run: Rscript boxjenk_outliers.R
set.seed(777)
n <- 120
t <- 1:n
ao <- as.numeric(t == 30); ls <- as.numeric(t >= 60); tc <- ifelse(t >= 90, 0.7^(t - 90), 0)
y <- 10 + as.numeric(arima.sim(list(ar = 0.5), n = n)) + 6 * ao + 4 * ls + 6 * tc
write.csv(data.frame(y = round(y, 6)), "boxjenk_outliers.csv", row.names = FALSE)
y <- read.csv("boxjenk_outliers.csv")$y
f <- arima(y, c(1, 0, 0), xreg = cbind(ao, ls, tc), method = "ML", optim.control = list(reltol = 1e-14, maxit = 5000))
cat("AR, intercept, AO, LS, TC:", sprintf("%.6f", coef(f)), "\n")
cat("constant with the -1 step:", sprintf("%.6f", coef(f)[2] + coef(f)[4]), "\n")
cat("sigma2:", sprintf("%.10g", f$sigma2), " loglik:", sprintf("%.10g", f$loglik), "\n")
