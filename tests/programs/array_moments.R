# Reference values of array_moments.vkp (run once with Rscript).
A <- matrix(c(2,1,0.5, 1,3,-1, 0,2,4), 3, byrow=TRUE); S <- matrix(c(2,1,0.5,1,3,-1,0.5,-1,4),3,byrow=TRUE)
x <- c(1.5,-2,0.25); print(c(t(x)%*%A%*%x, t(x)%*%S%*%x), digits=10)
y <- c(1,NA,3,4.5,-1); z <- c(2,5,NA,1,0.5); ok <- !is.na(y) & !is.na(z); n <- sum(ok)
print(c(sum(y[ok]*z[ok]), cov(y[ok],z[ok])*(n-1)/n, cor(y,z,use="complete.obs")), digits=10)
print(c(sum(c(1,2)*x[1:2]^2), sum(S^2)), digits=10)
print(t(x)%*%solve(S)%*%x, digits=12); print(c(1,1)%*%MASS::ginv(matrix(1,2,2))%*%c(1,1))
