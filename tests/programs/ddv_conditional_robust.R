# Reference values of ddv_conditional_robust.vkp (run once with Rscript) on
# ddv_conditional.csv: conditional logit with the sandwich covariance H^-1 S H^-1, S the
# sum of f f' with f the summed score of the choice sets of a cluster; each set its own
# cluster, then clusters of four sets, then weights. The sandwich is formed here from the
# formula and checked against survival::clogit with cluster().
suppressMessages(library(survival))
d <- read.csv("ddv_conditional.csv")
d$grp <- (seq_len(nrow(d)) - 1) %/% 12
# Weights of 1 and 2 by turns over the choice sets.
d$wt <- 1 + ((seq_len(nrow(d)) - 1) %/% 3) %% 2
sandwich <- function(b, w, cl) {
  X <- cbind(d$price, d$time); e <- exp(drop(X %*% b))
  S <- ave(e, d$caseid, FUN=sum); p <- e/S
  C <- ave(w*d$chosen, d$caseid, FUN=sum)
  # Entry rows whose sums over a set are the set's score.
  R <- (w*d$chosen) * X - C * p * X
  H <- matrix(0, 2, 2)
  for (g in unique(d$caseid)) {
    i <- d$caseid == g; Cg <- C[i][1]; if (Cg == 0) next
    Xi <- X[i, , drop=FALSE]; pi <- p[i]; m <- colSums(pi*Xi)
    H <- H + Cg*(crossprod(Xi*sqrt(pi)) - tcrossprod(m))
  }
  V <- solve(H); f <- rowsum(R, cl)
  sqrt(diag(V %*% crossprod(f) %*% V))
}
ctl <- coxph.control(eps=1e-12, toler.chol=1e-14, iter.max=100)
m <- clogit(chosen ~ price + time + strata(caseid), data=d, control=ctl)
print(c(coef(m), sandwich(coef(m), 1, d$caseid)), digits=10)
print(sqrt(diag(vcov(clogit(chosen ~ price + time + strata(caseid) + cluster(caseid), data=d, method="breslow", control=ctl)))), digits=10)
print(sandwich(coef(m), 1, d$grp), digits=10)
print(sqrt(diag(vcov(clogit(chosen ~ price + time + strata(caseid) + cluster(grp), data=d, method="breslow", control=ctl)))), digits=10)
# Weights: a chosen alternative counts its weight times.
mw <- clogit(chosen ~ price + time + strata(caseid), data=d, weights=wt, method="breslow", control=ctl)
print(c(coef(mw), sandwich(coef(mw), d$wt, d$grp)), digits=10)
print(sqrt(diag(vcov(clogit(chosen ~ price + time + strata(caseid) + cluster(grp), data=d, weights=wt, method="breslow", control=ctl)))), digits=10)
