# Reference values for the tests of linear combinations of coefficients (SUMMARIZE). Run
# once with
#   Rscript summarize.R
# in this folder, after reference.R; it reads reference_data.csv and writes
# summarize_values.txt. Packages: r-cran-sandwich, r-cran-car.
suppressMessages(library(sandwich))
suppressMessages(library(car))
d <- read.csv("reference_data.csv")
m <- lm(y ~ x1 + x2, data = d)
out <- character(0)
put <- function(name, v) out <<- c(out, paste(name, paste(sprintf("%.17g", v), collapse = " ")))
# value, variance, t and significance of g'b with the covariance V.
comb <- function(tag, g, V, chi) {
  value <- sum(g * coef(m)); v <- as.numeric(t(g) %*% V %*% g); t <- value / sqrt(v)
  p <- if (chi) pchisq(t^2, 1, lower.tail = FALSE) else 2 * pt(-abs(t), df.residual(m))
  put(tag, c(value, v, t, p))
}
comb("x1x2", c(0, 1, 1), vcov(m), FALSE)
comb("all", c(1, 1, 1), vcov(m), FALSE)
comb("vec", c(1, 2, -1), vcov(m), FALSE)
comb("x1x2.chi", c(0, 1, 1), vcov(m), TRUE)
comb("x1x2.hc0", c(0, 1, 1), vcovHC(m, type = "HC0"), TRUE)
# Functions of the coefficients by the delta method: value, variance, t and significance,
# then the gradient.
fun <- function(tag, g, V, chi, grad) {
  dm <- deltaMethod(m, g, vcov. = V)
  value <- dm$Estimate; v <- dm$SE^2; t <- value / sqrt(v)
  p <- if (chi) pchisq(t^2, 1, lower.tail = FALSE) else 2 * pt(-abs(t), df.residual(m))
  put(tag, c(value, v, t, p))
  put(paste0(tag, ".grad"), grad(coef(m)))
}
fun("ratio", "x1/x2", vcov(m), FALSE, function(b) c(0, 1 / b[3], -b[2] / b[3]^2))
fun("expsq.hc0", "exp(x2)*(Intercept)^2", vcovHC(m, type = "HC0"), TRUE,
    function(b) c(2 * b[1] * exp(b[3]), 0, b[1]^2 * exp(b[3])))
writeLines(out, "summarize_values.txt")
