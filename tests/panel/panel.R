# Reference values for the panel regression tests (panel_test.cpp). Run once with
#   Rscript panel.R
# in this folder; it writes panel_data.csv (a simulated 10 x 20 panel; the rows dropped
# from the unbalanced copy have dropped = 1) and panel_values.txt. The tests do not need R.
# Packages: r-cran-plm (Debian).
suppressMessages(library(plm))
set.seed(20261227)
N <- 10; TT <- 20
id <- rep(1:N, each = TT); tt <- rep(1:TT, N)
mu <- rnorm(N, sd = 1.2)[id]; lambda <- rnorm(TT, sd = 0.5)[tt]
x1 <- round(rnorm(N * TT) + 0.5 * mu, 4)
x2 <- round(rnorm(N * TT), 4)
z <- round(0.6 * x1 + rnorm(N * TT) * 0.8, 4)
y <- round(1 + 0.7 * x1 - 0.4 * x2 + mu + lambda + rnorm(N * TT), 4)
dropped <- integer(N * TT)
dropped[sample(N * TT, round(0.15 * N * TT))] <- 1L
all <- data.frame(id, tt, y, x1, x2, z, dropped)
write.csv(all, "panel_data.csv", row.names = FALSE)
out <- character(0)
put <- function(name, v) out <<- c(out, paste(name, paste(sprintf("%.12g", v), collapse = " ")))
se <- function(V) sqrt(diag(V))
for (form in c("b", "u")) {
  d <- if (form == "b") all else all[all$dropped == 0, ]
  pd <- pdata.frame(d, index = c("id", "tt"))
  fe <- plm(y ~ x1 + x2, pd, model = "within")
  put(paste0(form, ".fe.beta"), coef(fe)); put(paste0(form, ".fe.se"), se(vcov(fe)))
  put(paste0(form, ".fe.rss"), sum(resid(fe)^2))
  put(paste0(form, ".fe.cl.se"), se(vcovHC(fe, method = "arellano", type = "HC0", cluster = "group")))
  put(paste0(form, ".fe.effects"), as.numeric(fixef(fe, type = "level")))
  feiv <- plm(y ~ x1 + x2 | z + x2, pd, model = "within")
  put(paste0(form, ".feiv.beta"), coef(feiv)); put(paste0(form, ".feiv.se"), se(vcov(feiv)))
  fe2 <- plm(y ~ x1 + x2, pd, model = "within", effect = "twoways")
  put(paste0(form, ".fe2.beta"), coef(fe2)); put(paste0(form, ".fe2.se"), se(vcov(fe2)))
  # Random effects: the coefficients and components of plm; the standard errors of the
  # GLS covariance sigma2_eta (X*'X*)^-1, X* quasi-demeaned with theta_i (plm scales its
  # covariance by the variance of the transformed residuals instead). dfcor = 3 takes
  # the exact degrees-of-freedom corrections, which plm uses for unbalanced panels
  # whatever is asked; the default of balanced panels divides by the group counts.
  X <- cbind(1, d$x1, d$x2)
  for (m in c("swar", "walhus", "amemiya")) {
    for (dfcor in c("default", "exact")) {
      re <- if (dfcor == "exact") plm(y ~ x1 + x2, pd, model = "random", random.method = m, random.dfcor = 3)
            else plm(y ~ x1 + x2, pd, model = "random", random.method = m)
      key <- paste0(form, ".re.", m, if (dfcor == "exact") ".exact" else "")
      s2 <- ercomp(re)$sigma2[c("idios", "id")]
      Ti <- as.numeric(table(d$id))[match(d$id, sort(unique(d$id)))]
      theta <- 1 - sqrt(s2[1] / (Ti * s2[2] + s2[1]))
      Xbar <- apply(X, 2, function(v) ave(v, d$id))
      Xs <- X - theta * Xbar
      put(paste0(key, ".beta"), coef(re)); put(paste0(key, ".se"), se(s2[1] * solve(crossprod(Xs))))
      put(paste0(key, ".sigma"), s2)
      # The Hausman contrast with both covariances on the random-effects sigma2_eta.
      Xw <- X[, 2:3] - Xbar[, 2:3]
      D <- s2[1] * solve(crossprod(Xw)) - (s2[1] * solve(crossprod(Xs)))[2:3, 2:3]
      dd <- coef(fe) - coef(re)[2:3]
      put(paste0(key, ".hausman"), t(dd) %*% solve(D) %*% dd)
    }
  }
  # Two-way random effects with exact degrees of freedom.
  for (m in c("swar", "walhus", "amemiya")) {
    re <- plm(y ~ x1 + x2, pd, model = "random", effect = "twoways", random.method = m, random.dfcor = 3)
    key <- paste0(form, ".re2.", m)
    put(paste0(key, ".beta"), coef(re)); put(paste0(key, ".sigma"), ercomp(re)$sigma2[c("idios", "id", "time")])
  }
  # Wallace-Hussain by its exact moment equations: E e'Ae = tr(M A M S) for the pooled
  # residuals e = My and each covariance part S (plm approximates the cross terms of
  # unbalanced two-way panels).
  n <- nrow(d); M <- diag(n) - X %*% solve(crossprod(X)) %*% t(X)
  Z1 <- model.matrix(~ factor(d$id) - 1); Z2 <- model.matrix(~ factor(d$tt) - 1)
  A1 <- Z1 %*% solve(crossprod(Z1)) %*% t(Z1); A2 <- Z2 %*% solve(crossprod(Z2)) %*% t(Z2)
  e <- M %*% d$y; S <- list(diag(n), Z1 %*% t(Z1), Z2 %*% t(Z2))
  E <- rbind(sapply(S, function(s) sum(diag(M %*% s))), sapply(S, function(s) sum(diag(M %*% A1 %*% M %*% s))),
             sapply(S, function(s) sum(diag(M %*% A2 %*% M %*% s))))
  put(paste0(form, ".re2.wh.sigma"), solve(E, c(sum(e^2), t(e) %*% A1 %*% e, t(e) %*% A2 %*% e)))
  # Maximum-likelihood components: the Gaussian log likelihood with the GLS coefficients
  # concentrated out, maximised by optim.
  negll <- function(p) {
    if (p[1] <= 0 || p[2] < 0) return(1e10)
    Ti <- as.numeric(table(d$id))[match(d$id, sort(unique(d$id)))]
    theta <- 1 - sqrt(p[1] / (Ti * p[2] + p[1]))
    ys <- d$y - theta * ave(d$y, d$id); Xs <- X - theta * apply(X, 2, function(v) ave(v, d$id))
    b <- solve(crossprod(Xs), crossprod(Xs, ys)); e <- ys - Xs %*% b
    Tg <- as.numeric(table(d$id))
    logdet <- sum((Tg - 1) * log(p[1]) + log(Tg * p[2] + p[1]))
    0.5 * (nrow(d) * log(2 * pi) + logdet + sum(e^2) / p[1])
  }
  ml <- optim(c(1, 0.5), negll, control = list(reltol = 1e-14, maxit = 5000))
  put(paste0(form, ".ml.sigma"), ml$par); put(paste0(form, ".ml.logl"), -ml$value)
  po <- plm(y ~ x1 + x2, pd, model = "pooling")
  put(paste0(form, ".pooled.beta"), coef(po)); put(paste0(form, ".pooled.se"), se(vcov(po)))
  # Between: each group mean weighted by its count (the plain plm form when balanced).
  g <- aggregate(cbind(y, x1, x2) ~ id, d, mean); g$n <- as.numeric(table(d$id))
  bw <- lm(y ~ x1 + x2, g, weights = n)
  put(paste0(form, ".between.beta"), coef(bw)); put(paste0(form, ".between.se"), se(vcov(bw)))
  if (form == "b") {
    pb <- plm(y ~ x1 + x2, pd, model = "between")
    put("b.between.plm.beta", coef(pb)); put("b.between.plm.se", se(vcov(pb)))
  }
  # First differences within individuals, only between consecutive periods.
  d <- d[order(d$id, d$tt), ]
  same <- c(FALSE, diff(d$id) == 0 & diff(d$tt) == 1)
  dy <- c(NA, diff(d$y))[same]; d1 <- c(NA, diff(d$x1))[same]; d2 <- c(NA, diff(d$x2))[same]
  fd <- lm(dy ~ d1 + d2 - 1)
  put(paste0(form, ".fd.beta"), coef(fd)); put(paste0(form, ".fd.se"), se(vcov(fd)))
  put(paste0(form, ".fd.nobs"), length(dy))
}
writeLines(out, "panel_values.txt")
