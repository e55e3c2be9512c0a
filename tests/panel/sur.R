# Reference values for the cross-individual SUR tests (in panel_test.cpp), on the balanced
# panel of panel_data.csv (written by panel.R): iterated feasible GLS with the individuals
# as equations sharing the coefficients. Run once with
#   Rscript sur.R
# in this folder; it writes sur_values.txt. The tests do not need R.
all <- read.csv("panel_data.csv")
out <- character(0)
put <- function(name, v) out <<- c(out, paste(name, paste(sprintf("%.12g", v), collapse = " ")))
# Sigma from the T x B residuals (divided by T); b = (X'(S^-1 x I)X)^-1 X'(S^-1 x I)y;
# passes until the largest change (relative when the old value is at least 1) is below
# tol from the third pass on, or limit + 1 passes.
sur <- function(d, ids, periods, limit, tol) {
  d <- d[d$id %in% ids & d$tt %in% periods, ]
  d <- d[order(d$id, d$tt), ]
  B <- length(ids); T <- length(periods)
  X <- cbind(1, d$x1, d$x2); y <- d$y
  S <- diag(B); old <- NULL
  for (pass in 0:limit) {
    W <- kronecker(solve(S), diag(T))
    A <- solve(t(X) %*% W %*% X); b <- A %*% t(X) %*% W %*% y
    E <- matrix(y - X %*% b, T, B); S <- crossprod(E) / T
    if (pass > 1) {
      ch <- max(ifelse(abs(old) >= 1, abs(b - old) / abs(old), abs(b - old)))
      if (ch < tol) break
    }
    old <- b
  }
  list(b = b, se = sqrt(diag(A)), sigma = S, logdet = log(det(S)),
       logl = -T * B / 2 * (log(2 * pi) + 1) - T / 2 * log(det(S)))
}
keep <- function(name, r) {
  put(paste0(name, ".beta"), r$b); put(paste0(name, ".se"), r$se)
  # Sigma packed: the lower triangle by rows.
  put(paste0(name, ".sigma"), r$sigma[upper.tri(r$sigma, diag = TRUE)])
  put(paste0(name, ".logdet"), r$logdet); put(paste0(name, ".logl"), r$logl)
}
keep("sur.two", sur(all, 1:10, 1:20, 1, 1e-5))
keep("sur.iter", sur(all, 1:10, 1:20, 200, 1e-10))
# A missing value of individual 2 in period 5 drops period 5 for everyone.
keep("sur.gap", sur(all, 1:10, setdiff(1:20, 5), 1, 1e-5))
# A range from the second individual on.
keep("sur.from2", sur(all, 2:10, 1:20, 1, 1e-5))
writeLines(out, "sur_values.txt")
