# Reference values of var_vcv_spread.vkp: the residuals of var_vcv.R, each row divided by
# the square root of the spread s = 0.5 + t/40 (t the entry), the entries where the spread
# is not positive (t = 10) or the weight is negative (t = 20) left out, the others not
# weighted; then the covariance about the means of the scaled rows, and the ratio test.
d <- read.csv("var_ls.csv")
t <- 2:120
u1 <- resid(lm(d$y1[t] ~ d$y1[t - 1])); u2 <- resid(lm(d$y2[t] ~ d$y2[t - 1]))
r1 <- d$y1[t] - mean(d$y1[t]); r2 <- d$y2[t] - mean(d$y2[t])
s <- ifelse(t == 10, 0, 0.5 + t / 40)
keep <- s > 0 & t != 20
E <- cbind(u1, u2)[keep, ] / sqrt(s[keep]); R <- cbind(r1, r2)[keep, ] / sqrt(s[keep])
T <- sum(keep)
S <- crossprod(E) / T
cat(T, sprintf("%.12f", c(S[1, 1], S[2, 1], S[2, 2], determinant(S)$modulus)), "\n")
C <- scale(E, scale = FALSE); Sc <- crossprod(C) / T
cat(sprintf("%.12f", c(Sc[1, 1], Sc[2, 1], Sc[2, 2], colMeans(E))), "\n")
Sr <- crossprod(R) / T
stat <- (T - 3) * abs(determinant(Sr)$modulus - determinant(S)$modulus)
cat(sprintf("%.10f %.12f", stat, pchisq(stat, 2, lower.tail = FALSE)), "\n")
