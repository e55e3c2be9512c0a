# Reference values of ddv_choice.vkp (run once with Rscript): the data files
# ddv_ordered.csv, ddv_multinomial.csv and ddv_conditional.csv are written here too.
suppressMessages({library(MASS); library(nnet); library(survival)})
set.seed(4711)
# Ordered outcomes with the values 1, 5, 9 and 12.
N <- 120; x1 <- round(rnorm(N), 4); x2 <- round(rnorm(N), 4)
lat <- 0.9*x1 - 0.6*x2 + rlogis(N)*0.8
y <- c(1, 5, 9, 12)[cut(lat, c(-Inf, -0.8, 0.2, 1.1, Inf), labels=FALSE)]
write.csv(data.frame(y=y, x1=x1, x2=x2), "ddv_ordered.csv", row.names=FALSE, quote=FALSE)
F <- list(probit=pnorm, logistic=plogis, cloglog=function(z) 1-exp(-exp(z)))
f <- list(probit=dnorm, logistic=dlogis, cloglog=function(z) exp(z)*exp(-exp(z)))
yf <- factor(y)
for (meth in c("probit", "logistic", "cloglog")) {
  m <- polr(yf ~ x1 + x2, method=meth, control=list(reltol=1e-15, maxit=5000))
  b <- coef(m); z <- m$zeta; k <- as.integer(yf); eta <- drop(cbind(x1, x2) %*% b)
  cu <- c(-Inf, z, Inf); U <- cu[k+1] - eta; L <- cu[k] - eta
  fU <- ifelse(is.finite(U), f[[meth]](U), 0); fL <- ifelse(is.finite(L), f[[meth]](L), 0)
  P <- F[[meth]](U) - F[[meth]](L)
  S <- cbind((fL - fU)/P * cbind(x1, x2), sapply(1:3, function(j) (k == j)*fU/P - (k == j+1)*fL/P))
  cat(meth, "\n"); print(c(b, z, logLik(m)), digits=11); print(sqrt(diag(solve(crossprod(S)))), digits=10)
  if (meth == "probit") {
    # GRESIDS: (f_L - f_U)/P; PRJ: the index and its standard error sqrt(x'Vx); clustered
    # by groups of six entries.
    print(((fL - fU)/P)[1:3], digits=10)
    V <- solve(crossprod(S)); print(eta[1:3], digits=10)
    print(sqrt(rowSums((cbind(x1, x2) %*% V[1:2, 1:2]) * cbind(x1, x2)))[1:3], digits=10)
    g <- (0:(N-1)) %/% 6; print(sqrt(diag(V %*% crossprod(rowsum(S, g)) %*% V)), digits=10)
  }
}
# Two categories: the ordered logit is the binary logit with the intercept -c_1.
print(coef(glm(I(y > 5) ~ x1 + x2, family=binomial, control=glm.control(epsilon=1e-14))), digits=10)
# Multinomial logit with weights 1, 2, 3 over the entries in turn.
M <- 150; w1 <- round(rnorm(M), 4); wt <- 1 + (0:(M-1)) %% 3
u <- cbind(0, 0.4 + 0.8*w1, -0.3 - 0.7*w1) + matrix(-log(-log(runif(3*M))), M)
ch <- c(2, 4, 7)[max.col(u)]
write.csv(data.frame(ch=ch, w1=w1, wt=wt), "ddv_multinomial.csv", row.names=FALSE, quote=FALSE)
mm <- multinom(factor(ch) ~ w1, weights=wt, reltol=1e-15, maxit=1000, trace=FALSE)
B <- coef(mm); print(c(t(B)), digits=11); print(logLik(mm), digits=11)
X <- cbind(1, w1); V <- cbind(0, X %*% t(B)); P <- exp(V)/rowSums(exp(V)); K <- as.integer(factor(ch))
S <- cbind(((K == 2) - P[, 2]) * X, ((K == 3) - P[, 3]) * X)
print(sqrt(diag(solve(crossprod(S * sqrt(wt))))), digits=10)
cnt <- tapply(wt, ch, sum); L0 <- sum(cnt*log(cnt/sum(wt))); print(L0, digits=11)
# The likelihood-ratio test against the intercepts has (2 - 1)(3 - 1) = 2 degrees of freedom.
lr <- 2*(logLik(mm) - L0); print(c(lr, pchisq(lr, 2, lower.tail=FALSE)), digits=10)
mu <- multinom(factor(ch) ~ w1, reltol=1e-15, maxit=1000, trace=FALSE); print(c(t(coef(mu))), digits=8)
# Conditional logit: 40 choice sets of 3 alternatives; the first set's identifier is -999,
# set 7 has no chosen alternative.
G <- 40; id <- rep(c(-999, 2:G), each=3); price <- round(runif(3*G, 1, 5), 2); time <- round(runif(3*G, 0, 4), 2)
v <- -0.9*price - 0.5*time + rep(c(0, 0.5, 1), G) - log(-log(runif(3*G)))
chosen <- as.numeric(ave(v, id, FUN=function(a) a == max(a)))
chosen[id == 7] <- 0
write.csv(data.frame(caseid=id, chosen=chosen, price=price, time=time, mode=rep(1:3, G)), "ddv_conditional.csv", row.names=FALSE, quote=FALSE)
cl <- clogit(chosen ~ price + time + strata(id), control=coxph.control(eps=1e-12, iter.max=100))
print(c(coef(cl), sqrt(diag(vcov(cl))), cl$loglik[2]), digits=10)
md <- factor(rep(1:3, G))[chosen == 1]; cn <- table(md); print(sum(cn*log(cn/sum(cn))), digits=10)
# Set 2 with two chosen alternatives, each a choice out of the whole set (Breslow).
ch2 <- chosen; ch2[id == 2] <- c(1, 1, 0)
cb <- clogit(ch2 ~ price + time + strata(id), method="breslow", control=coxph.control(eps=1e-12, iter.max=100))
print(c(coef(cb), sqrt(diag(vcov(cb))), cb$loglik[2]), digits=10)
