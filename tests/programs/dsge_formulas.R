# Closed-form steady state of the RBC-type model in dsge_formulas.vkp:
# k = (alpha/(1/beta - 1 + delta))^(1/(1 - alpha)), c = k^alpha - delta*k, a = 1.
alpha <- 0.36; beta <- 0.99; delta <- 0.025
k <- (alpha / (1 / beta - 1 + delta))^(1 / (1 - alpha))
c <- k^alpha - delta * k
cat(sprintf("c = %.12f  k = %.12f\n", c, k))
