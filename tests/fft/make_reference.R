# Writes fft_reference.txt: selected ordinates of R's fft for the test lengths.
# Run from this folder with: Rscript make_reference.R
# The inputs are the integer formulas of TestInput in fft_test.cpp, exact in doubles.
lengths <- c(1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 14, 48, 97, 100, 243, 1000, 1024, 4096, 65536)
out <- file("fft_reference.txt", "w")
for (n in lengths) {
  j <- 0:(n - 1)
  re <- ((31 * j * j + 17 * j + 5) %% 1009) / 504.5 - 1
  im <- ((7 * j * j + 29 * j + 11) %% 1013) / 506.5 - 1
  X <- fft(complex(real = re, imaginary = im))
  ks <- if (n <= 128) j else sort(unique(c(pmin(n - 1, floor((0:63) * n / 64) + (0:63) %% 7), n - 1)))
  for (k in ks)
    cat(sprintf("%d %d %.17g %.17g\n", n, k, Re(X[k + 1]), Im(X[k + 1])), file = out)
}
close(out)
