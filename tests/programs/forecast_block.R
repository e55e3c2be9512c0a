# Reference values of forecast_block.vkp: a two-equation block that is simultaneous at
# lag 0, solved entry by entry with solve() and the previous entry's solution.
#   y1 = 1 + 0.4 y2 + 0.5 x
#   y2 = 2 + 0.3 y1 + 0.6 y2{1}
x <- (1:15) / 10
A <- matrix(c(1, -0.3, -0.4, 1), 2, 2)
y2prev <- 1
for (t in 11:15) {
  s <- solve(A, c(1 + 0.5 * x[t], 2 + 0.6 * y2prev))
  cat(t, sprintf("%.12f", s), "\n")
  y2prev <- s[2]
}
