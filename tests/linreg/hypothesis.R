# Reference values for the coefficient-test tests (EXCLUDE, TEST, CDF). Run once with
#   Rscript hypothesis.R
# in this folder, after reference.R; it reads reference_data.csv and writes
# hypothesis_values.txt. Packages: r-cran-car, r-cran-lmtest, r-cran-sandwich.
suppressMessages({library(car); library(lmtest); library(sandwich)})
d <- read.csv("reference_data.csv")
m <- lm(y ~ x1 + x2, data = d)
out <- character(0)
put <- function(name, v) out <<- c(out, paste(name, paste(sprintf("%.17g", v), collapse = " ")))
row <- function(h) c(h[2, "F"], h[2, "Pr(>F)"])
rowc <- function(h) c(h[2, "Chisq"], h[2, "Pr(>Chisq)"])
# Exclusion of x1 and x2, F and chi-squared forms, and the same through waldtest.
put("exc.f", row(linearHypothesis(m, c("x1 = 0", "x2 = 0"))))
put("exc.chi", rowc(linearHypothesis(m, c("x1 = 0", "x2 = 0"), test = "Chisq")))
w <- waldtest(m, . ~ . - x1 - x2)
put("exc.wald", c(w[2, "F"], w[2, "Pr(>F)"]))
# Coefficients 2 and 3 equal 0.5 and -0.8.
put("test.f", row(linearHypothesis(m, c("x1 = 0.5", "x2 = -0.8"))))
# One coefficient: x2 = 0.9 (negative difference).
s <- summary(m)$coefficients
put("test1.t", (s["x2", 1] - 0.9) / s["x2", 2])
put("test1.f", row(linearHypothesis(m, "x2 = 0.9")))
# Robust and clustered covariance: chi-squared form.
vh <- vcovHC(m, type = "HC0")
vc <- vcovCL(m, cluster = d$g, type = "HC0", cadjust = FALSE)
put("exc.hc0", rowc(linearHypothesis(m, c("x1 = 0", "x2 = 0"), vcov. = vh, test = "Chisq")))
wh <- waldtest(m, . ~ . - x1 - x2, vcov = vh, test = "Chisq")
put("exc.hc0.wald", c(wh[2, "Chisq"], wh[2, "Pr(>Chisq)"]))
put("exc.cl", rowc(linearHypothesis(m, c("x1 = 0", "x2 = 0"), vcov. = vc, test = "Chisq")))
put("test.cl", rowc(linearHypothesis(m, c("x1 = 0.5", "x2 = -0.8"), vcov. = vc, test = "Chisq")))
put("all.hc0", rowc(linearHypothesis(m, c("(Intercept) = 0", "x1 = 0", "x2 = 0"), vcov. = vh, test = "Chisq")))
# CDF: F(3.2; 2, 30), two-tailed t(2.1; 15), chi-squared(7.5; 3), two-tailed normal(-1.96).
put("cdf", c(pf(3.2, 2, 30, lower.tail = FALSE), 2 * pt(2.1, 15, lower.tail = FALSE),
             pchisq(7.5, 3, lower.tail = FALSE), 2 * pnorm(-1.96)))
writeLines(out, "hypothesis_values.txt")
