# Reference values for theil_ar.vkp: dynamic forecasts of an AR(1) with a constant fitted
# to entries 2-40, from each origin 41 to 58 for up to three steps (cut at entry 60), and
# per step the mean error, mean absolute error, RMS error, Theil's U against the no-change
# forecast and the count.
# Run once with: Rscript theil_ar.R
z <- numeric(60)
for (t in 2:60) z[t] <- 0.7 * z[t - 1] + sin(2.3 * t) + 0.5 * cos(0.9 * t * t)  # SET(FIRST=0.0): z[1] = 0
fit <- lm(z[2:40] ~ z[1:39])
b <- coef(fit)
err <- vector("list", 3)
ncs <- vector("list", 3)
for (o in 41:58) {
  f <- z[o - 1]
  for (h in 1:3) {
    t <- o + h - 1
    if (t > 60) break
    f <- b[1] + b[2] * f
    err[[h]] <- c(err[[h]], z[t] - f)
    ncs[[h]] <- c(ncs[[h]], z[t] - z[o - 1])
  }
}
for (h in 1:3) {
  x <- err[[h]]
  cat(sprintf("%.12f", c(mean(x), mean(abs(x)), sqrt(mean(x^2)), sqrt(sum(x^2) / sum(ncs[[h]]^2)), length(x))), sep = ",")
  cat("\n")
}
