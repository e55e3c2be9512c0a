# Writes gradient_reference.txt: values and first derivatives of formulas in the
# parameters P1, P2, P3, for gradient_test.cpp. Derivatives come from R's symbolic D()
# where it knows the function, otherwise from numDeriv's Richardson extrapolation of R's
# own function (shape arguments of incomplete beta and gamma, degrees of freedom, the
# non-central chi-square). Run once from this folder with Debian's r-base-core and
# r-cran-numderiv:
#   Rscript gradient_reference.R > gradient_reference.txt
# Each line: the formula as a program writes it, then "|", P1 P2 P3, the value and the
# three partial derivatives.
library(numDeriv)

rows <- character(0)
num <- function(x) if (is.na(x)) "NA" else sprintf("%.17g", x)
# formula: the language's text; r: the same in R, in p1, p2, p3; points: rows of p.
case <- function(formula, r, points) {
  e <- parse(text = r)[[1]]
  f <- function(p) eval(e, list(p1 = p[1], p2 = p[2], p3 = p[3]))
  for (k in seq_len(nrow(points))) {
    p <- points[k, ]
    env <- list(p1 = p[1], p2 = p[2], p3 = p[3])
    g <- sapply(c("p1", "p2", "p3"), function(v) {
      d <- tryCatch(D(e, v), error = function(err) NULL)
      if (is.null(d)) numDeriv::grad(function(x) { q <- p; q[match(v, c("p1", "p2", "p3"))] <- x; f(q) },
                                     p[match(v, c("p1", "p2", "p3"))], method = "Richardson")
      else eval(d, env)
    })
    rows <<- c(rows, paste(formula, "|", paste(sapply(c(p, f(p), g), num), collapse = " ")))
  }
}
pts <- function(...) matrix(c(...), ncol = 3, byrow = TRUE)
P <- pts(0.3, 1.7, 2.5, -1.2, 0.8, 4.0, 2.4, -0.6, 7.5)
Pos <- pts(0.3, 1.7, 2.5, 1.2, 0.8, 4.0, 2.4, 0.6, 7.5)
Unit <- pts(0.3, 0.7, 2.5, -0.5, 0.2, 4.0, 0.9, 0.45, 7.5)
Prob <- pts(0.3, 0.7, 2.5, 0.05, 0.2, 4.0, 0.9, 0.45, 7.5)

case("SIN(P1*P2)+COS(P3)", "sin(p1*p2)+cos(p3)", P)
case("TAN(P1)-P2/P3", "tan(p1)-p2/p3", P)
case("LOG(P1)*EXP(P2-P3)", "log(p1)*exp(p2-p3)", Pos)
case("SQRT(P1+P2)*ABS(P3-3.0)", "sqrt(p1+p2)*abs(p3-3)", Pos)
case("%COT(P1)+%SEC(P2)+%CSC(P3)", "1/tan(p1)+1/cos(p2)+1/sin(p3)", Pos)
case("%ACOS(P1)+%ASIN(P2*P1)+%ATAN(P3)", "acos(p1)+asin(p2*p1)+atan(p3)", Unit)
case("%COSH(P1)*%SINH(P2)+%TANH(P3/4)", "cosh(p1)*sinh(p2)+tanh(p3/4)", P)
case("%DENSITY(P1*P2)+%CDF(P3-5)", "dnorm(p1*p2)+pnorm(p3-5)", P)
case("%ZTEST(P1-P2)", "2*pnorm(-abs(p1-p2))", P)
case("%INVNORMAL(P1)*P2", "qnorm(p1)*p2", Prob)
case("%MILLS(P1*P2)", "dnorm(p1*p2)/pnorm(p1*p2)", P)
case("%DMILLS(P2-P1)", "-(dnorm(p2-p1)/pnorm(p2-p1)+p2-p1)*dnorm(p2-p1)/pnorm(p2-p1)", P)
case("%GAMMA(P1+P2)+%LNGAMMA(P3)+%DIGAMMA(P2)", "gamma(p1+p2)+lgamma(p3)+digamma(p2)", Pos)
case("%MAX(P1,P2)*%MIN(P2,P3)", "max(p1,p2)*min(p2,p3)", P)
case("%ANNUITY(P1,P2/10,P3)", "p1*(1-(1+p2/10)^(-p3))/(p2/10)", Pos)
case("%PAYMENT(P1,P2/10,P3)", "(p2/10)*p1/(1-(1+p2/10)^(-p3))", Pos)
case("%BOXCOX(P1,P2)", "(p1^p2-1)/p2", Pos)
case("%LOGDENSITY(P1,P2)", "-0.5*log(2*pi)-0.5*log(p1)-0.5*p2^2/p1", Pos)
case("%LOGCDF(P1,P2*P3)", "log(pnorm(p2*p3/sqrt(p1)))", Pos)
case("%TDENSITY(P1,P3)", "dt(p1,p3)", P)
case("%TTEST(P1,P3)", "2*pt(-abs(p1),p3)", P)
case("%INVTTEST(P1,P3)", "qt(1-p1/2,p3)", Prob)
case("%CHISQR(P1*P2,P3)", "pchisq(p1*p2,p3,lower.tail=FALSE)", Pos)
case("%CHISQRDENSITY(P1+P2,P3)", "dchisq(p1+p2,p3)", Pos)
case("%INVCHISQR(P1,P3)", "qchisq(p1,p3,lower.tail=FALSE)", Prob)
case("%CHISQRNC(P3,3,P2)", "pchisq(p3,3,ncp=p2)", Pos)
case("%CHISQRNCDENSITY(P3,3,P2)", "dchisq(p3,3,ncp=p2)", Pos)
case("%POISSON(P3,3.0)", "ppois(3,p3)", Pos)
case("%LNBETA(P1,P2)", "lbeta(p1,p2)", Pos)
case("%BETAINC(P1,P2,P3)", "pbeta(p1,p2,p3)", Prob)
case("%GAMMAINC(P3,P1+P2)", "pgamma(p3,p1+p2)", Pos)
case("%NEGBIN(3.0,P3,P1)", "dnbinom(3,size=p3,prob=p1)", Prob)
case("%LOGNEGBIN(P3,P2,P1)", "lgamma(p3+p2)-lgamma(p3+1)-lgamma(p2)+p2*log(p1)+p3*log(1-p1)", Prob)
case("P1^P2+P3^2", "p1^p2+p3^2", Pos)
case("(P1-P2)^3", "(p1-p2)^3", P)
case("-P1*P2+P3*(P1>P2)", "-p1*p2+p3*(p1>p2)", P)
cat(rows, sep = "\n")
