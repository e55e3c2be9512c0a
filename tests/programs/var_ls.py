# Reference values of var_ls.vkp: a VAR(2) in three variables fitted by statsmodels
# (VAR(...).fit(2)): coefficients in the order of the system's terms (each variable at
# lags 1 and 2, then the constant), sigma_u_mle and llf; written once with var_ls.csv.
import numpy as np
from statsmodels.tsa.api import VAR
rng = np.random.default_rng(3601)
n = 120
A1 = np.array([[0.5, 0.1, 0.0], [0.2, 0.3, 0.1], [0.0, 0.2, 0.4]])
A2 = np.array([[-0.2, 0.0, 0.1], [0.0, 0.1, 0.0], [0.1, 0.0, -0.1]])
y = np.zeros((n, 3))
for t in range(2, n):
    y[t] = np.array([1.0, 0.5, -0.3]) + A1 @ y[t - 1] + A2 @ y[t - 2] + rng.normal(size=3)
y = np.round(y, 4)
np.savetxt("var_ls.csv", y, delimiter=",", header="y1,y2,y3", comments="", fmt="%.4f")
d = np.loadtxt("var_ls.csv", delimiter=",", skiprows=1)
r = VAR(d).fit(2)
p = r.params  # rows: const, L1.y1, L1.y2, L1.y3, L2.y1, L2.y2, L2.y3
for i in range(3):
    ordered = [p[1 + j, i] if lag == 1 else p[4 + j, i] for j in range(3) for lag in (1, 2)] + [p[0, i]]
    print(" ".join("%.12f" % v for v in ordered))
print(" ".join("%.12f" % v for v in r.sigma_u_mle[np.tril_indices(3)]))
print("%.10f" % r.llf)
