# Reference values of var_impulse.vkp: the orthogonalised impulse responses of the VAR(2)
# of var_ls.csv from statsmodels, irf(12).orth_irfs, with statsmodels' sigma_u (the
# residual covariance divided by T - 7): responses of y1, y2, y3 at steps 0, 1 and 12 to
# the shock in y1 and to the shock in y3.
import numpy as np
from statsmodels.tsa.api import VAR
d = np.loadtxt("var_ls.csv", delimiter=",", skiprows=1)
o = VAR(d).fit(2).irf(12).orth_irfs
for j in (0, 2):
    for h in (0, 1, 12):
        print(" ".join("%.12f" % o[h, i, j] for i in range(3)))
