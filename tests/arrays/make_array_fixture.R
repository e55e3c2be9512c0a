# Writes array_values.txt: the expected value of each array expression of
# array_ops_test.cpp, one per line: name, rows, columns, then the elements column by column.
# Run once with: Rscript make_array_fixture.R (needs the MASS package).
library(MASS)
A  <- matrix(c(1, 2, 3, 4, 5, 6), 2, 3, byrow = TRUE)
A2 <- matrix(c(0.5, -1, 2, 3, 0.25, -2), 2, 3, byrow = TRUE)
B  <- matrix(c(1, 0, 2, 1, 0, 3), 3, 2, byrow = TRUE)
S  <- matrix(c(4, 1, 2, 1, 3, 0, 2, 0, 5), 3, 3, byrow = TRUE)
Q  <- matrix(c(2, 1, 0.5, 0.5, 3, 1, 1, 0.25, 4), 3, 3, byrow = TRUE)
L  <- matrix(c(2, 0, 0, 1, 3, 0, 4, -1, 5), 3, 3, byrow = TRUE)
G  <- matrix(c(1, 1, 0, 1, 1, 0, 0, 0, 2), 3, 3, byrow = TRUE)
V  <- matrix(c(1, 2, 3), 3, 1)
DV <- c(2, 4, 0.5)
pw <- function(M, n) { R <- diag(nrow(M)); for (k in seq_len(n)) R <- R %*% M; R }
blockdiag <- function(X, Y) {
  R <- matrix(0, nrow(X) + nrow(Y), ncol(X) + ncol(Y))
  R[seq_len(nrow(X)), seq_len(ncol(X))] <- X
  R[nrow(X) + seq_len(nrow(Y)), ncol(X) + seq_len(ncol(Y))] <- Y
  R
}
cases <- list(
  sum_rect = A + A2, sum_transposed = t(B) + A, diff_sym_rect = S - Q, sum_sym = S + S,
  sum_lower_sym = L + S, sum_column_row = V + V, mul_elements = A * A2, div_elements = A / A2,
  mul_elements_transposed = t(A) * B, div_lower_rect = L / Q,
  scale_sym = 2 * S, sym_minus_s = S - 1, s_minus_lower = 1 - L, lower_times_s = L * 2,
  rect_over_s = A / 4, transposed_plus_s = t(A) + 1, rect_power_s = A^2, lower_power_s = L^2,
  prod_rect = A %*% B, prod_transposed = t(B) %*% t(A), prod_sym_lower = S %*% L,
  prod_lower_vector = L %*% V, prod_sym_vector = S %*% V, prod_outer_self = A %*% t(A),
  prod_inner_self = t(A) %*% A, prod_vector_outer = V %*% t(V), prod_vector_inner = t(V) %*% V,
  prod_rect_sym = Q %*% S, prod_transposed_lower = t(Q) %*% L,
  innerxx = t(A) %*% A, outerxx = A %*% t(A), dmult = Q %*% diag(DV), ddivide = Q %*% diag(1 / DV),
  sym_pow0 = diag(3), sym_pow1 = S, sym_pow3 = pw(S, 3), sym_inv = solve(S), sym_inv2 = pw(solve(S), 2),
  rect_pow3 = pw(Q, 3), rect_inv = solve(Q), rect_inv2 = pw(solve(Q), 2),
  lower_pow3 = pw(L, 3), lower_inv = solve(L), lower_inv2 = pw(solve(L), 2),
  singular_inv = ginv(G), singular_inv2 = pw(ginv(G), 2),
  side_by_side = cbind(A, t(B)), stacked = rbind(A, t(B)), block_diagonal = blockdiag(A, S),
  vector_beside_sym = cbind(V, S), row_over_rect = rbind(t(V), A), sym_over_lower = rbind(S, L),
  equal_s = (A == 2) * 1, ge_s = (A >= 3) * 1, le_s = (A <= 3) * 1, sym_ge_s = (S >= 2) * 1,
  alias_x_times_y = Q %*% S, alias_y_times_x = S %*% Q, alias_x_times_x = Q %*% Q, alias_x_plus_x = Q + Q
)
con <- file("array_values.txt", "w")
for (name in names(cases)) {
  M <- as.matrix(cases[[name]])
  writeLines(paste(name, nrow(M), ncol(M), paste(sprintf("%.17g", as.vector(M)), collapse = " ")), con)
}
# Complex arrays: each element as its real and its imaginary part.
CX <- matrix(complex(real = c(1, 0, 3, 2), imaginary = c(2, 1, -1, 0)), 2, 2)
CY <- matrix(complex(real = c(2, 4, 1, -1), imaginary = c(-1, 0, 1, 3)), 2, 2)
Z  <- complex(real = 0.5, imaginary = 2)
complex_cases <- list(
  complex_sum = CX + CY, complex_diff = CX - CY, complex_sum_transposed = CX + t(CY),
  complex_scale_left = Z * CX, complex_scale_right = CX * Z, complex_divide = CX / Z,
  complex_product = CX %*% CY
)
for (name in names(complex_cases)) {
  M <- complex_cases[[name]]
  parts <- as.vector(rbind(Re(as.vector(M)), Im(as.vector(M))))
  writeLines(paste(name, nrow(M), 2 * ncol(M), paste(sprintf("%.17g", parts), collapse = " ")), con)
}
close(con)
