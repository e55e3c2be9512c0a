# Reference values of prj.vkp (run once with Rscript).
t <- 1:30; x <- t/10; z <- cos(t*0.7); y <- 1 + 0.5*x + z + sin(t*1.3); d <- as.numeric((sin(t*1.3)+x-1.5+z) > 0)
m <- lm(y ~ x + z); p <- predict(m, se.fit=TRUE); s2 <- summary(m)$sigma^2
X <- model.matrix(m); q <- rowSums((X %*% solve(crossprod(X))) * X)
print(cbind(p$fit, sqrt(p$se.fit^2 + s2), q)[1:3,], digits=10)
xm <- colMeans(X); print(c(sum(xm*coef(m)), sqrt(t(xm)%*%vcov(m)%*%xm + s2)), digits=10)
g <- glm(d ~ x + z, family=binomial("probit")); eta <- predict(g)
mills <- dnorm(eta)/pnorm(eta); print(cbind(eta, pnorm(eta), dnorm(eta), mills, -mills*(mills+eta))[1:3,], digits=10)
print((1-pnorm(eta))[1:3], digits=10)
F <- plogis(eta); print(cbind(F, 1)[1:3,], digits=10)
Fe <- 1-exp(-exp(eta)); print(cbind(Fe, exp(eta)*exp(-exp(eta))/Fe)[1:3,], digits=10)
