# Reference values of stwise.vkp, run once with Rscript in this folder: writes the data
# (stwise_data.csv) and prints, for each selection of stwise.vkp, the steps in the form of
# the instruction's step lines and the final coefficients. The selection is driven by
# add1/drop1(test = "F"): entry by the largest reduction of the residual sum of squares
# with its 1-df F test, removal by the smallest increase.
n <- 40; t <- 1:n
x1 <- sin(0.9 * t) + 0.02 * t
x2 <- cos(1.7 * t)
x3 <- sin(0.35 * t + 1) * 1.5
x4 <- cos(2.9 * t) + 0.3 * x1
x5 <- sin(5.3 * t)
y <- 0.8 + 1.2 * x1 + 0.15 * x2 - 0.9 * x3 + 0.1 * x4 + 0.4 * sin(4.1 * t + 0.5) + 0.3 * cos(6.7 * t)
d <- data.frame(const = 1, x1, x2, x3, x4, x5, y)
write.csv(d[, c("x1", "x2", "x3", "x4", "x5", "y")], "stwise_data.csv", row.names = FALSE)
cand <- c("const", "x1", "x2", "x3", "x4", "x5")
label <- toupper(ifelse(cand == "const", "Constant", cand))
select <- function(method, sle = 0.2, sls = 0.2, force = 0, data = d) {
  if (method == "stepwise" && sls < sle) sls <- sle
  incl <- seq_along(cand) <= force | method %in% c("backward", "gto")
  fit <- function() lm(as.formula(paste("y ~ 0", paste(c("", cand[incl]), collapse = " + "))), data = data)
  scope <- as.formula(paste("~ 0 +", paste(cand, collapse = " + ")))
  say <- function(what, p, i) cat(sprintf(" Stepping %3.3s with P=%9.6f Variable %s\n", what, p, label[i]))
  forward <- function() {
    if (all(incl)) return(FALSE)
    a <- add1(fit(), scope = scope, test = "F")[-1, ]
    i <- match(rownames(a)[which.max(a[, "Sum of Sq"])], cand)
    if (max(a[, "Sum of Sq"]) <= 0) return(FALSE)
    p <- a[cand[i], "Pr(>F)"]
    if (p >= sle) return(FALSE)
    incl[i] <<- TRUE; say("In", p, i); TRUE
  }
  backward <- function() {
    repeat {
      free <- which(incl & seq_along(cand) > force)
      if (length(free) == 0) return()
      a <- drop1(fit(), test = "F")[cand[free], ]
      j <- which.min(a[, "Sum of Sq"]); i <- free[j]
      p <- a[j, "Pr(>F)"]
      if (p < sls) return()
      incl[i] <<- FALSE; say("Out", p, i)
    }
  }
  if (method == "gto") {
    for (i in rev(seq_along(cand))[seq_len(length(cand) - force)]) {
      p <- drop1(fit(), test = "F")[cand[i], "Pr(>F)"]
      if (p < sls) break
      incl[i] <- FALSE; say("Out", p, i)
    }
  } else repeat {
    if (method != "backward" && !forward()) break
    if (method != "forward") backward()
    if (method == "backward") break
  }
  f <- fit()
  print(coef(f), digits = 10)
  invisible(f)
}
cat("stepwise, default levels\n"); select("stepwise")
cat("stepwise, SLENTER=0.1 SLSTAY=0.05 FORCE=1\n"); select("stepwise", 0.1, 0.05, 1)
cat("forward, SLENTER=0.05 FORCE=1\n"); select("forward", 0.05, 0.2, 1)
cat("backward, SLSTAY=0.05\n"); f <- select("backward", 0.2, 0.05)
cat("gto, SLSTAY=0.05 FORCE=2\n"); select("gto", 0.2, 0.05, 2)
cat("gto, SLSTAY=0.05\n"); select("gto", 0.2, 0.05)
library(sandwich)
cat("HC0 standard errors of the backward selection\n"); print(sqrt(diag(vcovHC(f, type = "HC0"))), digits = 10)
