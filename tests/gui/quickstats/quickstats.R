# The expected values of the quick statistics tables, computed with R's own functions from
# series.txt: Rscript quickstats.R > expected.txt
lines <- readLines("series.txt")
lines <- lines[!grepl("^#", lines)]
out <- function(...) cat(paste(..., sep = " "), "\n", sep = "")
num <- function(x) if (is.na(x)) "NA" else sprintf("%.15g", x)
for (l in lines) {
  f <- strsplit(l, " +")[[1]]
  name <- f[1]
  x <- suppressWarnings(as.numeric(f[-1]))
  v <- x[!is.na(x)]
  n <- length(v)
  # Descriptive Statistics: a row only for a series with a valid value.
  if (n > 0) {
    s <- if (n > 1) sd(v) else 0
    out("D", name, n, num(mean(v)), num(s), num(min(v)), num(max(v)))
  }
  # Statistics: name
  out("S", name, "Observations", n)
  out("S", name, "Missing", length(x) - n)
  m <- if (n > 0) mean(v) else NA
  vr <- if (n > 1) var(v) else NA
  s <- sqrt(vr)
  out("S", name, "Sample Mean", num(m))
  out("S", name, "Variance", num(vr))
  out("S", name, "Standard Error", num(s))
  out("S", name, "SE of Sample Mean", num(s / sqrt(n)))
  spread <- !is.na(s) && s > 0
  t <- if (spread) m / (s / sqrt(n)) else NA
  out("S", name, "t-Statistic (Mean=0)", num(t))
  out("S", name, "Signif Level (Mean=0)", num(if (spread) 2 * pt(-abs(t), n - 1) else NA))
  if (n >= 3 && spread) {
    # The adjusted skewness from the moments; the table's z is skew * sqrt(n / (6 a)).
    d <- v - mean(v)
    g1 <- mean(d^3) / mean(d^2)^1.5
    skew <- g1 * sqrt(n * (n - 1)) / (n - 2)
    a <- n^2 / ((n - 1) * (n - 2))
    out("S", name, "Skewness", num(skew))
    out("S", name, "Signif Level (Sk=0)", num(2 * pnorm(-abs(skew * sqrt(n / (6 * a))))))
    if (n >= 4) {
      g2 <- mean(d^4) / mean(d^2)^2 - 3
      kurt <- ((n + 1) * g2 + 6) * (n - 1) / ((n - 2) * (n - 3))
      b <- n^2 / ((n - 1) * (n - 2) * (n - 3))
      out("S", name, "Kurtosis (excess)", num(kurt))
      out("S", name, "Signif Level (Ku=0)", num(2 * pnorm(-abs(kurt * sqrt(n / (24 * b * (n + 1)))))))
      jb <- n * (skew^2 / 6 + kurt^2 / 24)
      out("S", name, "Jarque-Bera", num(jb))
      out("S", name, "Signif Level (JB=0)", num(pchisq(jb, 2, lower.tail = FALSE)))
    }
  }
  out("S", name, "Minimum", num(if (n > 0) min(v) else NA))
  out("S", name, "Maximum", num(if (n > 0) max(v) else NA))
}
