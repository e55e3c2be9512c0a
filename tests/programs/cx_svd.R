# Singular values for cx_svd.vkp: R's svd of the 3 x 2 complex matrix A and of the
# 2 x 3 matrix C. Run: Rscript cx_svd.R
A <- matrix(c(1+1i, 2, 1i, 0, 1-1i, 3), 3, 2)
C <- matrix(c(2, 1i, -1, 1+2i, 0.5, -1i), 2, 3)
cat("A:", sprintf("%.12f", svd(A)$d), "\n")
cat("C:", sprintf("%.12f", svd(C)$d), "\n")
