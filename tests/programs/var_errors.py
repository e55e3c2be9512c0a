# Reference values of var_errors.vkp: the forecast error variance decomposition of the
# VAR(2) of var_ls.csv from statsmodels, fevd(12).decomp (shares of the shocks in y1, y2,
# y3 at steps 1, 2 and 12 for each variable), and the standard errors at those steps from
# mse(12), all with statsmodels' sigma_u (residual covariance divided by T - 7).
import numpy as np
from statsmodels.tsa.api import VAR
d = np.loadtxt("var_ls.csv", delimiter=",", skiprows=1)
r = VAR(d).fit(2)
dec = r.fevd(12).decomp
mse = r.mse(12)
for i in range(3):
    for h in (0, 1, 11):
        print(" ".join("%.12f" % v for v in dec[i, h, :]), "%.12f" % np.sqrt(mse[h, i, i]))
