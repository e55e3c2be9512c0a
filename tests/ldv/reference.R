# Reference values for the binary-choice and limited-dependent-variable tests. Run once with
#   Rscript reference.R && python3 probit_reference.py
# in this folder; they write reference_data.csv and reference_values.txt, which the tests
# read (the tests themselves need neither R nor Python). Packages: r-cran-sandwich,
# r-cran-aer, r-cran-survival, python3-statsmodels (Debian).
suppressMessages({library(sandwich); library(AER); library(survival)})
set.seed(20261226)
n <- 500
x1 <- round(rnorm(n), 4); x2 <- round(rnorm(n), 4)
g <- rep(1:50, each = 10)
yl <- as.numeric(runif(n) < plogis(-0.3 + 0.9 * x1 - 0.6 * x2))
yp <- as.numeric(rnorm(n) < 0.2 + 0.7 * x1 - 0.5 * x2)
ys <- round(0.5 + 0.8 * x1 - 0.6 * x2 + 1.3 * rnorm(n), 4)
yc <- pmax(ys, 0)
# Below the censoring limit in the data as given: censored observations coded -1.
ycm <- ifelse(ys <= 0, -1, ys)
w <- round(0.5 + runif(n), 4)
lo <- floor(ys); hi <- lo + 1
lo[ys < -1] <- NA; hi[ys > 2] <- NA
write.csv(data.frame(yl, yp, ys, yc, ycm, x1, x2, g, w, lo, hi), "reference_data.csv", row.names = FALSE,
          na = "NA")
out <- character(0)
put <- function(name, v) out <<- c(out, paste(name, paste(sprintf("%.17g", v), collapse = " ")))

# Logit: the canonical link, so glm's (expected) information is the observed one.
m <- glm(yl ~ x1 + x2, family = binomial("logit"), control = glm.control(epsilon = 1e-14, maxit = 100))
put("logit.beta", coef(m)); put("logit.se", sqrt(diag(vcov(m)))); put("logit.logl", as.numeric(logLik(m)))
put("logit.robust.se", sqrt(diag(sandwich(m))))
put("logit.cluster.se", sqrt(diag(vcovCL(m, cluster = g, type = "HC0", cadjust = FALSE))))
put("logit.nw4.se", sqrt(diag(NeweyWest(m, lag = 4, prewhite = FALSE, adjust = FALSE))))
p <- fitted(m); L <- as.numeric(logLik(m))
pocc <- ifelse(yl == 1, p, 1 - p)
pbar <- mean(yl); L0 <- sum(yl) * log(pbar) + (n - sum(yl)) * log(1 - pbar)
put("logit.correct", sum(pocc >= 0.5)); put("logit.pseudor2", 1 - (L0 / L)^(2 * L0 / n))
put("logit.avglik", exp(L / n))

# Probit: coefficients and log likelihood from glm; the sandwich with the observed Hessian.
m <- glm(yp ~ x1 + x2, family = binomial("probit"), control = glm.control(epsilon = 1e-14, maxit = 100))
put("probit.beta", coef(m)); put("probit.logl", as.numeric(logLik(m)))
X <- cbind(1, x1, x2); b <- coef(m); z <- drop(X %*% b); q <- 2 * yp - 1; s <- q * z
lam <- dnorm(s) / pnorm(s)
H <- crossprod(X * sqrt(lam * (lam + s)))
G <- X * (q * lam)
Hi <- solve(H)
put("probit.robust.se", sqrt(diag(Hi %*% crossprod(G) %*% Hi)))
Sc <- rowsum(G, g)
put("probit.cluster.se", sqrt(diag(Hi %*% crossprod(Sc) %*% Hi)))

# Tobit, censored below at 0.
tb <- tobit(yc ~ x1 + x2, left = 0)
put("tobit.beta", c(coef(tb), tb$scale)); put("tobit.logl", as.numeric(logLik(tb)))
v <- vcov(tb); k <- nrow(v)
put("tobit.se", c(sqrt(diag(v))[1:3], tb$scale * sqrt(v[k, k])))
put("tobit.robust.se", sqrt(diag(sandwich(tb)))[1:3])
put("tobit.cluster.se", sqrt(diag(vcovCL(tb, cluster = g, type = "HC0", cadjust = FALSE)))[1:3])
tw <- tobit(yc ~ x1 + x2, left = 0, weights = w)
put("tobitw.beta", c(coef(tw), tw$scale)); put("tobitw.logl", as.numeric(logLik(tw)))
tf <- tobit(yc ~ x1 + x2, left = 0, scale = 1.5)
put("tobitfix.beta", coef(tf)); put("tobitfix.se", sqrt(diag(vcov(tf)))); put("tobitfix.logl", as.numeric(logLik(tf)))

# Interval regression; a missing end is an open interval.
iv <- survreg(Surv(lo, hi, type = "interval2") ~ x1 + x2, dist = "gaussian")
put("interval.beta", c(coef(iv), iv$scale)); put("interval.logl", as.numeric(logLik(iv)))
v <- vcov(iv); k <- nrow(v)
put("interval.se", c(sqrt(diag(v))[1:3], iv$scale * sqrt(v[k, k])))

# Truncated below at 0: the observations with ys > 0 only.
keep <- ys > 0; yt <- ys[keep]; Xt <- cbind(1, x1, x2)[keep, ]
nll <- function(th) {
  b <- th[1:3]; sg <- th[4]
  if (sg <= 0) return(1e300)
  mu <- drop(Xt %*% b)
  -sum(dnorm(yt, mu, sg, log = TRUE) - pnorm(mu / sg, log.p = TRUE))
}
st <- c(coef(lm(yt ~ Xt[, 2] + Xt[, 3])), sd(yt))
fit <- optim(st, nll, method = "BFGS", control = list(reltol = 1e-16, maxit = 10000))
fit <- optim(fit$par, nll, method = "Nelder-Mead", control = list(reltol = 1e-16, maxit = 20000))
fit <- optim(fit$par, nll, method = "BFGS", control = list(reltol = 1e-16, maxit = 10000))
put("trunc.beta", fit$par); put("trunc.logl", -fit$value)
put("trunc.se", sqrt(diag(solve(optimHess(fit$par, nll)))))
writeLines(out, "reference_values.txt")
