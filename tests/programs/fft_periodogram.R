# Writes fft_periodogram.csv: R's Mod(fft(x))^2 of the series fft_periodogram.vkp makes.
# Run from this folder with: Rscript fft_periodogram.R
t <- 1:128
x <- 0.01 * t + 3 / (1 + (t - 40) * (t - 40) / 20) - 2 / (1 + (t - 90) * (t - 90) / 5)
write.csv(data.frame(rper = Mod(fft(x))^2), "fft_periodogram.csv", row.names = FALSE)
