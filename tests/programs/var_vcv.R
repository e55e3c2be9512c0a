# Reference values of var_vcv.vkp: crossprod(E)/T of the residuals of two least-squares
# fits of y1 and y2 (var_ls.csv) on a constant and their first lags, and the log
# determinants of the restricted (constant only) and unrestricted covariances.
d <- read.csv("var_ls.csv")
t <- 2:120
u1 <- resid(lm(d$y1[t] ~ d$y1[t - 1])); u2 <- resid(lm(d$y2[t] ~ d$y2[t - 1]))
r1 <- d$y1[t] - mean(d$y1[t]); r2 <- d$y2[t] - mean(d$y2[t])
E <- cbind(u1, u2); R <- cbind(r1, r2)
S <- crossprod(E) / length(t); Sr <- crossprod(R) / length(t)
cat(sprintf("%.12f", c(S[1, 1], S[2, 1], S[2, 2])), "\n")
cat(sprintf("%.12f", c(determinant(Sr)$modulus, determinant(S)$modulus)), "\n")
stat <- (length(t) - 3) * abs(determinant(Sr)$modulus - determinant(S)$modulus)
cat(sprintf("%.10f %.12f", stat, pchisq(stat, 2, lower.tail = FALSE)), "\n")
