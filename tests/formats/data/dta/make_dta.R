# Writes the Stata fixtures of R: haven write_dta (format version 12, release 115) and
# foreign write.dta (its default, release 110, and version 6, release 108). Run once from
# this folder with Rscript; the results are committed and the tests do not need R.
library(haven)
library(foreign)
frame <- data.frame(
  gdp = c(100.5, 101.25, NA, -3.5),
  count = c(7L, NA, -32767L, 32740L),
  name = c("alpha", "b", "c", "delta"),
  stringsAsFactors = FALSE
)
write_dta(frame, "haven_v12.dta", version = 12)
write.dta(frame, "foreign_v7.dta")
write.dta(frame, "foreign_v6.dta", version = 6)
cat(sprintf("haven %s foreign %s R %s\n", packageVersion("haven"), packageVersion("foreign"), getRversion()),
    file = "versions_r.txt")
