# Writes equation_values.txt for equation_model_test.cpp: the fitted values of a least
# squares equation, and the companion matrix of a two-equation model with the largest
# squared modulus of its eigenvalues. One line each: name, rows, columns, then the values
# column by column. Run once with: Rscript make_equation_fixture.R
x  <- c(1.0, 2.5, 2.0, 4.0, 3.5, 6.0, 5.5, 8.0)
z  <- c(3.0, 1.0, 4.0, 1.0, 5.0, 9.0, 2.0, 6.0)
y  <- c(2.1, 3.9, 6.2, 7.1, 10.5, 14.2, 9.8, 15.1)
lag1 <- function(v) c(NA, v[-length(v)])
lag2 <- function(v) c(NA, NA, v[-c(length(v) - 1, length(v))])
fit <- lm(y ~ x + z + lag1(x))
fitted_values <- rep(NA, length(y))
fitted_values[as.integer(names(fitted(fit)))] <- fitted(fit)

y1 <- c(1.0, 1.4, 0.9, 1.8, 1.2, 2.1, 1.7, 2.6, 1.9, 2.8, 2.2, 3.1)
y2 <- c(0.5, 0.2, 0.9, 0.4, 1.1, 0.7, 1.3, 0.8, 1.6, 1.0, 1.7, 1.2)
e1 <- coef(lm(y1 ~ lag1(y1) + lag1(y2)))           # constant, y1{1}, y2{1}
e2 <- coef(lm(y2 ~ 0 + lag1(y1) + lag2(y2)))       # y1{1}, y2{2}
companion <- matrix(0, 4, 4)
companion[1, ] <- c(e1[2], e1[3], 0, 0)
companion[2, ] <- c(e2[1], 0, 0, e2[2])
companion[3, 1] <- 1
companion[4, 2] <- 1
largest <- max(Mod(eigen(companion)$values)^2)

con <- file("equation_values.txt", "w")
out <- function(name, m) {
  m <- as.matrix(m)
  writeLines(paste(name, nrow(m), ncol(m), paste(sprintf("%.17g", as.vector(m)), collapse = " ")), con)
}
out("fitted", fitted_values)
out("companion", companion)
out("largest_root", largest)
close(con)
