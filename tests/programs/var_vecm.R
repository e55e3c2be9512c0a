# Reference values of var_vecm.vkp: an error-correction model of y and x with the
# relation y = 2 x (error-correction term 2x - y) and two lags, estimated by lm on the
# differences: lm(diff(y) ~ lagged diffs + constant + EC{1}).
set.seed(3602)
n <- 150
x <- cumsum(rnorm(n))
y <- 2 * x + arima.sim(list(ar = 0.5), n)
d <- data.frame(y = round(as.numeric(y), 4), x = round(x, 4))
write.csv(d, "var_vecm.csv", row.names = FALSE, quote = FALSE)
d <- read.csv("var_vecm.csv")
y <- d$y; x <- d$x
t <- 4:n
dy <- y[t] - y[t - 1]; dx <- x[t] - x[t - 1]
ec <- 2 * x[t - 1] - y[t - 1]
f <- function(dep) coef(lm(dep ~ I(y[t - 1] - y[t - 2]) + I(y[t - 2] - y[t - 3]) + I(x[t - 1] - x[t - 2]) + I(x[t - 2] - x[t - 3]) + ec))
by <- f(dy); bx <- f(dx)
# In the system's term order: D_Y{1} D_Y{2} D_X{1} D_X{2} Constant EC1{1}
cat(sprintf("%.10f", c(by[2:5], by[1], by[6])), "\n")
cat(sprintf("%.10f", c(bx[2:5], bx[1], bx[6])), "\n")
