# R values of lagfilter_test.cpp (Rscript lagfilter_reference.R >> lagfilter_reference.txt):
# the 2 x 12 centred moving average by stats::filter and (1 - L)^0.5 by the recursion of
# its weights pi_0 = 1, pi_k = pi_{k-1} (k - 1 - d) / k over the first 100 values.
x <- as.numeric(strsplit(readLines("lagfilter_reference.txt")[1], " ")[[1]][-1])
ma <- stats::filter(x, c(0.5, rep(1, 11), 0.5) / 12, sides = 2)
cat("ma2x12", format(as.numeric(ma), digits = 17), "\n")
d <- 0.5
n <- 100
w <- numeric(n)
w[1] <- 1
for (k in 2:n) w[k] <- w[k - 1] * (k - 2 - d) / (k - 1)
y <- sapply(1:n, function(t) sum(w[1:t] * x[t:1]))
cat("frac05", format(y, digits = 17), "\n")
