# Reference values for esmooth.vkp: the Holt-Winters recursions of R's HoltWinters started
# from the initial values ESMOOTH computes (least squares on time, seasonal means of the
# deviations; recomputed here), with the series padded in front so that R's first
# prediction is that of the second entry. Writes esmooth_air.csv too. Run: Rscript esmooth.R
x <- as.numeric(AirPassengers); n <- length(x); f <- 12
write.csv(data.frame(ap = x), "esmooth_air.csv", row.names = FALSE)
init <- function(x, trend, seasonal, f) {
  mult <- seasonal == "mult"; expo <- trend == "exp"
  s <- rep(if (mult) 1 else 0, f); nn <- 0:(length(x)-1)
  z <- if (mult) x / s[nn %% f + 1] else x - s[nn %% f + 1]
  if (expo) z <- log(z)
  if (trend != "none") { k <- length(z); slope <- (k*sum(nn*z) - sum(nn)*sum(z)) / (k*sum(nn^2) - sum(nn)^2) } else slope <- 0
  intercept <- (sum(z) - slope*sum(nn))/length(z)
  if (seasonal != "none") {
    H <- slope*nn + intercept; if (expo) H <- exp(H)
    d <- if (mult) log(x/H) else x - H
    m <- tapply(d, nn %% f, mean); m <- m - mean(m); s <- if (mult) exp(m) else m
  }
  b0 <- if (trend == "none") 0 else if (expo) exp(slope) else slope
  l0 <- if (expo) exp(intercept) else intercept
  l0 <- if (mult) l0 / s[1] else l0 - s[1]
  list(l0 = l0, b0 = b0, s = s)
}
run <- function(trend, seasonal, alpha, beta, gamma) {
  st <- init(x, trend, seasonal, f)
  if (seasonal == "none") {
    if (trend == "none") {
      hw <- HoltWinters(x, alpha = alpha, beta = FALSE, gamma = FALSE, l.start = st$l0)
    } else {
      hw <- HoltWinters(c(0, x), alpha = alpha, beta = beta, gamma = FALSE, l.start = st$l0, b.start = st$b0)
    }
  } else {
    xs <- ts(c(rep(1, f - 1), x), frequency = f)
    hw <- HoltWinters(xs, alpha = alpha, beta = beta, gamma = gamma, seasonal = if (seasonal == "mult") "multiplicative" else "additive",
                      l.start = st$l0, b.start = st$b0, s.start = c(st$s[-1], st$s[1]))
  }
  hw
}
for (m in list(c("none","none"), c("lin","add"), c("lin","mult"))) {
  hw <- run(m[1], m[2], 0.3, if (m[1]=="none") FALSE else 0.3, if (m[2]=="none") FALSE else 0.3)
  p <- predict(hw, 12)
  cat(m, sprintf("%.6f", hw$SSE), sprintf("%.6f", tail(fitted(hw)[, "xhat"], 1)), sprintf("%.6f", p[c(1, 12)]), "\n")
}
hw <- run("lin", "mult", NULL, NULL, NULL)
cat("estimated", sprintf("%.6f", hw$SSE), hw$alpha, hw$beta, hw$gamma, "\n")
