# The reference values of dlm_local_level.vkp: the maximum-likelihood variances of the
# local level model for the annual Nile flow (R's Nile data set), as R's StructTS finds
# them with its large finite prior (1e4 times the variance of the data).
fit <- StructTS(Nile, type = "level")
print(fit$coef, digits = 12)   # level 1469.14661924, epsilon 15098.57715360
print(var(Nile), digits = 10)  # 28637.95
