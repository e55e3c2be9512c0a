# Reference values for NLSYSTEM with a Jacobian (systems_test.cpp). Run once with
#   Rscript nlsystem_jacobian.R
# in this folder; it reads systems_data.csv and writes nlsystem_jacobian_values.txt. The
# tests do not need R.
# The pair y3 = a exp(b x1) + u1, g y4 = c + a x2 + u2: the map from (y3, y4) to the
# residuals has the Jacobian g at every entry, so the Gaussian maximum likelihood
# minimises log det(U'U / n) - 2 log |g| over a, b, c, g.
d <- read.csv("systems_data.csv")
n <- nrow(d)
U <- function(p) cbind(d$y3 - p[1] * exp(p[2] * d$x1), p[4] * d$y4 - p[3] - p[1] * d$x2)
f <- function(p) log(det(crossprod(U(p)) / n)) - 2 * log(abs(p[4]))
o <- optim(c(1, 0.1, 0, 1), f, method = "BFGS", control = list(reltol = 1e-15, maxit = 2000))
o <- optim(o$par, f, control = list(reltol = 1e-16, maxit = 20000))
o <- optim(o$par, f, method = "BFGS", control = list(reltol = 1e-16, maxit = 2000))
out <- c(paste("jac.beta", paste(sprintf("%.12g", o$par), collapse = " ")),
         paste("jac.sigma", paste(sprintf("%.12g", (crossprod(U(o$par)) / n)[c(1, 2, 4)]), collapse = " ")))
writeLines(out, "nlsystem_jacobian_values.txt")
