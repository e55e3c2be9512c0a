# The autocorrelations, partial autocorrelations and two-standard-error bands of the quick
# autocorrelation graph for the 100 entries of acf_series.txt (16 lags):
# Rscript acf.R > acf_expected.txt
x <- scan("acf_series.txt", comment.char = "#", quiet = TRUE)
k <- min(length(x) %/% 6, 30)
r <- acf(x, lag.max = k, plot = FALSE)$acf[, 1, 1]
p <- pacf(x, lag.max = k, plot = FALSE)$acf[, 1, 1]
n <- length(x)
# Lag j's band: 2 sqrt((1 + 2 (r(1)^2 + ... + r(j-1)^2)) / n).
band <- 2 * sqrt((1 + 2 * c(0, cumsum(r[2:k]^2))) / n)
cat("lags", k, "\n")
for (j in 0:k) cat(j, sprintf("%.15g", r[j + 1]), sprintf("%.15g", if (j == 0) 1 else p[j]),
                   sprintf("%.15g", if (j == 0) 0 else band[j]), "\n")
