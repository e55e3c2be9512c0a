# Reference values of array_order.vkp (run once with Rscript; the results are copied into
# array_order.OUT).
x <- c(3,1,2,NA,5,2)
print(quantile(x, c(0,0.25,0.5,0.9,1), type=7, na.rm=TRUE), digits=10)
print(sort(x, na.last=TRUE)); print(rank(x, ties.method="average", na.last="keep")); print(order(x, na.last=TRUE))
A <- matrix(c(2,1, 1,NA, 2,3, 1,2, NA,0, 2,NA), ncol=2, byrow=TRUE)
print(A[order(A[,1], -A[,2], na.last=TRUE),]); print(A[order(-A[,2], na.last=TRUE),])
Q <- matrix(c(1,2,4,2,3,5,4,5,6),3); print(colSums(Q)); print(rowSums(A))
print(findInterval(c(2.5,0,3), c(1,2,3)))
