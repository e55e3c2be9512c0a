# Reference values for sweep_groups.vkp: multivariate least squares of y1 and y2 on a
# constant, y3 and y3 lagged once over entries 3 to 120 of var_ls.csv, whole and within
# two groups (entries up to 60, and after), from lm() and the formulas of pooled and
# group-wise Gaussian likelihoods.
# Run once with: Rscript sweep_groups.R
d <- read.csv("var_ls.csv")
t <- 3:120
Y <- cbind(d$y1[t], d$y2[t])
X <- cbind(1, d$y3[t], d$y3[t - 1])
fit <- function(rows) {
  m <- lm(Y[rows, ] ~ X[rows, ] - 1)
  E <- residuals(m)
  list(B = coef(m), S = crossprod(E), T = length(rows), XXi = solve(crossprod(X[rows, ])))
}
all <- fit(seq_along(t))
Sigma <- all$S / all$T
V <- kronecker(Sigma, all$XXi)
logl <- -0.5 * all$T * (2 * (1 + log(2 * pi)) + log(det(Sigma)))
g1 <- fit(which(t <= 60)); g2 <- fit(which(t > 60))
simple <- (g1$B + g2$B) / 2
simpleSigma <- (g1$S / g1$T + g2$S / g2$T) / 2
simpleLogl <- -0.5 * 118 * (2 * (1 + log(2 * pi)) + log(det(simpleSigma)))
count <- (g1$T * g1$B + g2$T * g2$B) / 118
hetLogl <- sum(sapply(list(g1, g2), function(g) -0.5 * g$T * (2 * (1 + log(2 * pi)) + log(det(g$S / g$T)))))
f <- function(name, v) cat(name, paste(sprintf("%.12g", v), collapse = ","), "\n")
f("coefficients", as.vector(all$B))
f("sigma", Sigma[lower.tri(Sigma, diag = TRUE)])
f("variances", diag(V))
f("logl", logl)
f("simple", as.vector(simple))
f("simplelogl", simpleLogl)
f("count", as.vector(count))
f("hetlogl", hetLogl)
