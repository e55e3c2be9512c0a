# Probit standard errors from the observed Hessian (Newton's method), appended to
# reference_values.txt. Run after reference.R (see there).
import numpy as np
import pandas as pd
import statsmodels.api as sm

d = pd.read_csv("reference_data.csv")
X = sm.add_constant(d[["x1", "x2"]])
r = sm.Probit(d["yp"], X).fit(method="newton", tol=1e-14, maxiter=100, disp=0)
with open("reference_values.txt", "a") as f:
    f.write("probit.se " + " ".join("%.17g" % v for v in np.sqrt(np.diag(r.cov_params()))) + "\n")
    f.write("probit.sm.beta " + " ".join("%.17g" % v for v in r.params) + "\n")
