# Reference values of eigen_qz.vkp (run once with Rscript).
A <- matrix(c(4, 1, .5, 1, 3, .2, .5, .2, 2), 3); B <- matrix(c(2, .3, .1, .3, 1, 0, .1, 0, 1.5), 3)
print(eigen(solve(B) %*% A)$values, digits = 10)       # generalized symmetric problem
G <- matrix(c(1, 0, 2, 2, 3, 1, .5, 1, .2), 3)          # by columns: rows (1,2,.5) (0,3,1) (2,1,.2)
print(eigen(G)$values, digits = 10)
