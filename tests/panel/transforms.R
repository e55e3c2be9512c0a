# Reference values for the PANEL, PSTATS and PFORM tests (transforms_test.cpp), on the
# panel of panel_data.csv (written by panel.R). Run once with
#   Rscript transforms.R
# in this folder; it writes transforms_values.txt. Vectors hold the values of the entries
# present (all 200 of the balanced panel, the 170 kept ones of the unbalanced copy). The
# tests do not need R.
all <- read.csv("panel_data.csv")
out <- character(0)
put <- function(name, v) out <<- c(out, paste(name, paste(sprintf("%.12g", v), collapse = " ")))
for (form in c("b", "u")) {
  d <- if (form == "b") all else all[all$dropped == 0, ]
  y <- d$y; id <- d$id; tt <- d$tt
  put(paste0(form, ".indivdev"), y - ave(y, id))
  put(paste0(form, ".twoway"), y - ave(y, id) - ave(y, tt) + mean(y))
  put(paste0(form, ".imeans"), tapply(y, id, mean))
  put(paste0(form, ".tsum"), ave(y, tt, FUN = sum))
  put(paste0(form, ".icount"), ave(y, id, FUN = length))
  # Quasi-demeaning: theta(n) = 1 - sqrt(s2e / (n s2m + s2e)) with n each individual's count.
  s2e <- 1.3; s2m <- 0.4; s2l <- 0.2
  n <- ave(y, id, FUN = length)
  put(paste0(form, ".quasi"), y - (1 - sqrt(s2e / (n * s2m + s2e))) * ave(y, id))
  if (form == "b") {
    N <- 10; T <- 20
    dd <- 1 - sqrt(s2e / (T * s2m + s2e)); e <- 1 - sqrt(s2e / (N * s2l + s2e))
    f <- dd + e - 1 + sqrt(s2e / (T * s2m + N * s2l + s2e))
    put("b.quasi2", y - dd * ave(y, id) - e * ave(y, tt) + f * mean(y))
  }
  # Whitening by KR = U U' (U upper) over each individual's present periods.
  rho <- 0.6
  KR <- outer(1:20, 1:20, function(a, b) rho^abs(a - b)) / (1 - rho^2) + diag(0.5, 20)
  w <- numeric(0)
  for (i in sort(unique(id))) {
    P <- tt[id == i]; K <- KR[P, P]; q <- length(P); R <- q:1
    L <- t(chol(K[R, R])); U <- L[R, R]
    w <- c(w, backsolve(U, y[id == i]))
  }
  put(paste0(form, ".kr"), w)
  # Analysis of variance of the least-squares residuals.
  r <- resid(lm(y ~ d$x1 + d$x2))
  a1 <- anova(lm(r ~ factor(id)))
  put(paste0(form, ".aov1"), c(a1[1, "Sum Sq"], a1[1, "Df"], a1[1, "F value"], a1[1, "Pr(>F)"], a1[2, "Sum Sq"], a1[2, "Df"]))
  a2 <- anova(lm(r ~ factor(tt) + factor(id)))  # individual effects after time effects
  a3 <- anova(lm(r ~ factor(id) + factor(tt)))  # time effects after individual effects
  put(paste0(form, ".aov2"), c(a2["factor(id)", "Sum Sq"], a2["factor(id)", "F value"], a3["factor(tt)", "Sum Sq"],
                               a3["factor(tt)", "F value"], a3["Residuals", "Sum Sq"], a3["Residuals", "Df"]))
  # Equal variances across individuals: N log(T/N) - sum n_g log v_g.
  ng <- tapply(r, id, length); vg <- tapply(r, id, function(v) mean((v - mean(v))^2))
  Tt <- sum((r - mean(r))^2); Nn <- length(r)
  x <- Nn * log(Tt / Nn) - sum(ng * log(vg))
  put(paste0(form, ".spread"), c(x, length(ng) - 1, pchisq(x, length(ng) - 1, lower.tail = FALSE)))
}
# PFORM: blocks of 3 transposed (the columns of the blocks laid side by side), and three
# series stacked by period.
v <- round(sin(1:12) * 10, 3)
put("pform.v", v)
put("pform.tra", as.vector(matrix(v, ncol = 3, byrow = TRUE)))
put("pform.time", as.vector(t(cbind(v[1:4], v[5:8], v[9:12]))))
writeLines(out, "transforms_values.txt")
