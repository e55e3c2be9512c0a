# The reference values of mvstats_windows.vkp: moving-window statistics of
# x(t) = sin(t) + t/20 over entries 1..60 with zoo::rollapply and quantile(type = 7).
suppressMessages(library(zoo))
x <- sin(1:60) + (1:60) / 20
fmt <- function(v) paste(format(v, digits = 15), collapse = ",")
med <- rollapply(x, 7, median, align = "center")          # entries 4..57
q3 <- rollapply(x, 7, function(w) quantile(w, 0.3, type = 7), align = "center")
iqr <- rollapply(x, 7, function(w) quantile(w, 0.75, type = 7) - quantile(w, 0.25, type = 7), align = "center")
vr <- rollapply(x, 5, var, align = "right")               # entries 5..60
cat("compute rmed = ||", fmt(med), "||\n", sep = "")
cat("compute rq3 = ||", fmt(q3), "||\n", sep = "")
cat("compute riqr = ||", fmt(iqr), "||\n", sep = "")
cat("compute rvar = ||", fmt(vr), "||\n", sep = "")
