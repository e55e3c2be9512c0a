# Reference values of nlsystem_equations.vkp: the system y1 = a + b x, y2 = c x^b and
# w - d x (no dependent variable) by multivariate nonlinear least squares with the
# residual covariance re-estimated at each step (Gauss-Newton on the GLS criterion until
# the estimates settle, the minimum of log det(U'U/N)); then, equation by equation with a
# dependent variable, the statistics from the residuals at those estimates (degrees of
# freedom N).
t <- 1:40
x <- t
y1 <- 1 + 0.5 * x + 0.3 * sin(1.7 * t)
y2 <- 2 * x^0.5 + 0.2 * cos(2.3 * t) + 0.1 * sin(0.9 * t)
w <- 3 * x + 0.5 * sin(3.1 * t)
resid <- function(p) cbind(y1 - (p[1] + p[2] * x), y2 - p[3] * x^p[2], w - p[4] * x)
jac <- function(p) {  # derivatives of the residuals, stacked equation by equation
  n <- length(x)
  rbind(cbind(-1, -x, 0, 0),
        cbind(0, -p[3] * x^p[2] * log(x), -x^p[2], 0),
        cbind(0, 0, 0, -x))
}
p <- c(1, 0.5, 2, 3)
for (i in 1:200) {
  U <- resid(p)
  S <- crossprod(U) / nrow(U)
  W <- solve(S) %x% diag(nrow(U))
  J <- jac(p)
  step <- -solve(t(J) %*% W %*% J, t(J) %*% W %*% as.vector(U))
  p <- p + as.vector(step)
  if (max(abs(step)) < 1e-14) break
}
U <- resid(p)
options(digits = 12)
cat("coefficients", p, "\n")
for (e in 1:2) {
  u <- U[, e]
  y <- if (e == 1) y1 else y2
  n <- length(u)
  rss <- sum(u^2)
  tss <- sum((y - mean(y))^2)
  cat("equation", e, "rss", rss, "r2", 1 - rss / tss, "see", sqrt(rss / n),
      "dw", sum(diff(u)^2) / rss, "\n")
}
