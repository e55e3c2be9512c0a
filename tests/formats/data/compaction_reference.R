# Expected quarterly values of the frequency conversions of monthly24.csv, computed with R's
# aggregate() on a monthly ts. Run once from this folder:
#   Rscript compaction_reference.R > compaction_expected.txt
# Rules that the reader follows and R's functions are told: a missing month is left out
# (na.rm), a geometric mean over a month that is not positive is missing, and the selected
# month is the month itself (missing when it is missing).
d <- read.csv("monthly24.csv", na.strings = "NA")
geo <- function(v) { v <- v[!is.na(v)]; if (any(v <= 0)) NA else exp(mean(log(v))) }
first <- function(v) { v <- v[!is.na(v)]; if (length(v)) v[1] else NA }
last <- function(v) { v <- v[!is.na(v)]; if (length(v)) v[length(v)] else NA }
second <- function(v) v[2]
funs <- list(AVE = function(v) mean(v, na.rm = TRUE), SUM = function(v) sum(v, na.rm = TRUE),
             GEO = geo, MAX = function(v) max(v, na.rm = TRUE), MIN = function(v) min(v, na.rm = TRUE),
             FIR = first, LAS = last, SEL2 = second)
for (m in names(funs)) for (s in c("P", "M", "Z")) {
  x <- ts(d[[s]], frequency = 12, start = c(1990, 1))
  q <- aggregate(x, nfrequency = 4, FUN = funs[[m]])
  cat(m, s, formatC(as.numeric(q), digits = 15, format = "g"), "\n")
}
# Expansion of quarterly5.csv into months: each month takes its quarter's value.
q <- ts(read.csv("quarterly5.csv")$Q, frequency = 4, start = c(1990, 1))
cat("EXPAND Q", formatC(rep(as.numeric(q), each = 3), digits = 15, format = "g"), "\n")
