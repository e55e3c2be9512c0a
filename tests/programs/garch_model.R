# Reference values of garch_model.vkp (run once with Rscript): minus the objective of
# METHOD=EVA of a diagonal BEKK model whose mean equations differ (y1 on a constant and
# x, y2 on a constant), the elements of H and the residuals at the first entries.
tt <- 1:60
y <- cbind(sin(tt) * (1 + 0.5 * cos(0.3 * tt)), cos(2 * tt) + 0.4 * sin(0.7 * tt))
x <- cos(0.5 * tt)
n <- 60
u <- cbind(y[, 1] - 0.05 - 0.2 * x, y[, 2] + 0.02)
S0 <- crossprod(sweep(y, 2, colMeans(y))) / n
C <- matrix(c(0.3, 0, 0.1, 0.25), 2, byrow = TRUE)
A <- diag(c(0.3, 0.35)); B <- diag(c(0.9, 0.85))
H <- S0; UU <- S0; total <- 0; keep <- NULL
for (t in 1:n) {
  H <- C %*% t(C) + B %*% H %*% B + A %*% UU %*% A
  keep <- rbind(keep, c(H[1, 1], H[2, 1], H[2, 2]))
  e <- u[t, ]
  total <- total - log(2 * pi) - 0.5 * (log(det(H)) + drop(t(e) %*% solve(H) %*% e))
  UU <- e %*% t(e)
}
print(total, digits = 12)
print(keep[1:3, ], digits = 10)
print(u[1:3, ], digits = 10)
