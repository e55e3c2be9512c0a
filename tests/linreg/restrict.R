# Reference values for the linear-restriction tests (RESTRICT, MRESTRICT). Run once with
#   Rscript restrict.R
# in this folder, after reference.R; it reads reference_data.csv and writes
# restrict_values.txt. Package: r-cran-car.
suppressMessages(library(car))
d <- read.csv("reference_data.csv")
m <- lm(y ~ x1 + x2, data = d)
X <- model.matrix(m); b <- coef(m); XXi <- solve(crossprod(X)); n <- nrow(X); k <- ncol(X)
out <- character(0)
put <- function(name, v) out <<- c(out, paste(name, paste(sprintf("%.17g", v), collapse = " ")))
restricted <- function(tag, R, r, hyp) {
  M <- XXi %*% t(R) %*% solve(R %*% XXi %*% t(R))
  bs <- as.vector(b + M %*% (r - R %*% b))
  Vu <- XXi - M %*% R %*% XXi
  e <- d$y - X %*% bs
  q <- nrow(R)
  s2 <- sum(e^2) / (n - k + q)
  h <- linearHypothesis(m, hyp)
  put(paste0(tag, ".test"), c(h[2, "F"], h[2, "Pr(>F)"]))
  put(paste0(tag, ".beta"), bs)
  put(paste0(tag, ".vunscaled"), Vu[lower.tri(Vu, diag = TRUE) & TRUE][order(row(Vu)[lower.tri(Vu, diag = TRUE)])])
  # A coefficient fixed by the restrictions has no variance: rounding noise is set to 0.
  v <- s2 * diag(Vu); v[abs(v) < 1e-12] <- 0
  put(paste0(tag, ".se"), sqrt(v))
  put(paste0(tag, ".seesq"), s2)
}
# x1 = x2.
restricted("one", matrix(c(0, 1, -1), 1), 0, "x1 = x2")
# x1 + x2 = 1 and the intercept = 1.
restricted("two", rbind(c(0, 1, 1), c(1, 0, 0)), c(1, 1), c("x1 + x2 = 1", "(Intercept) = 1"))
writeLines(out, "restrict_values.txt")
