# Reference values of garch_mv.vkp (run once with Rscript): minus the objective of
# METHOD=EVA at fixed parameters, each multivariate form written out from its recursion.
tt <- 1:60
y <- cbind(sin(tt) * (1 + 0.5 * cos(0.3 * tt)), cos(2 * tt) + 0.4 * sin(0.7 * tt))
n <- 60
mu <- c(0.05, -0.02)
u <- sweep(y, 2, mu)
S0 <- crossprod(sweep(y, 2, colMeans(y))) / n
ll <- function(Hfun) {
  H <- S0; UU <- S0; total <- 0; state <- list(Q = S0)
  for (t in 1:n) {
    r <- Hfun(H, UU, state); H <- r$H; state <- r$state
    e <- u[t, ]
    total <- total - log(2 * pi) - 0.5 * (log(det(H)) + drop(t(e) %*% solve(H) %*% e))
    UU <- e %*% t(e)
  }
  total
}
C <- matrix(c(0.3, 0, 0.1, 0.25), 2, byrow = TRUE)
dbekk <- ll(function(H, UU, s) list(H = C %*% t(C) + diag(c(0.9, 0.85)) %*% H %*% diag(c(0.9, 0.85)) +
                                    diag(c(0.3, 0.35)) %*% UU %*% diag(c(0.3, 0.35)), state = s))
A <- matrix(c(0.3, 0.05, -0.04, 0.35), 2, byrow = TRUE)  # labels A(i,j) by rows
B <- matrix(c(0.9, 0.02, 0.01, 0.85), 2, byrow = TRUE)
bekk <- ll(function(H, UU, s) list(H = C %*% t(C) + t(B) %*% H %*% B + t(A) %*% UU %*% A, state = s))
cc <- c(0.1, 0.08); a <- c(0.1, 0.12); b <- c(0.8, 0.75)
vfun <- function(H, UU) cc + a * diag(UU) + b * diag(H)
ccm <- ll(function(H, UU, s) { h <- vfun(H, UU); R <- matrix(c(1, 0.3, 0.3, 1), 2)
  list(H = diag(sqrt(h)) %*% R %*% diag(sqrt(h)), state = s) })
dcc <- ll(function(H, UU, s) { h <- vfun(H, UU); Q <- 0.85 * S0 + 0.05 * UU + 0.1 * s$Q
  R <- diag(1 / sqrt(diag(Q))) %*% Q %*% diag(1 / sqrt(diag(Q)))
  list(H = diag(sqrt(h)) %*% R %*% diag(sqrt(h)), state = list(Q = Q)) })
print(c(dbekk = dbekk, bekk = bekk, cc = ccm, dcc = dcc), digits = 12)
