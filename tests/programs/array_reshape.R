# Reference values of array_reshape.vkp (run once with Rscript).
A <- matrix(c(1,2,3,4,5,6), 2, byrow=TRUE); v <- 1:7
print(diag(c(1,2,3))); print(matrix(v[1:6], 3)); S <- matrix(0,3,3); S[upper.tri(S,TRUE)] <- v[1:6]; print(t(S))
print(diag(A)); print(A[2,]); print(A[,3]); print(A[1:2,2:3]); print(v[2:4])
print(c(A)); print(c(t(A))); print(matrix(c(A),3,2))
w <- rep(0,4); w[2:3] <- c(8,9); print(w)
R <- matrix(0,3,3); R[2:3,2:3] <- matrix(c(1,2,3,4),2,byrow=TRUE); print(R)
m <- c(1,NA,2); print(t(A)[!is.na(m) & m != 0,])
