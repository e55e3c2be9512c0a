# Reference standard errors for boxjenk_stderrs.vkp: exact maximum likelihood of ARMA
# models by the Kalman filter of statsmodels, and the Gauss-Newton covariance of the
# iteration residuals r_t = exp(lambda/2) v_t / sqrt(f_t), lambda = mean of log f_t
# (v_t the prediction errors and f_t their variances for a unit shock variance), with a
# forward-difference Jacobian (step 1e-6). Standard errors are sqrt(diag((J'J)^-1) * s2),
# s2 = sum v_t^2 / f_t / (n - k); also the form from the inverse Hessian of half the sum of
# squares (numerical), which the BFGS iterations approximate. The data are simulated here and written to
# boxjenk_stderrs.csv. Run: python3 boxjenk_stderrs.py
import numpy as np
from scipy.optimize import minimize
from statsmodels.tools.numdiff import approx_hess3
from statsmodels.tsa.statespace.sarimax import SARIMAX

rng = np.random.default_rng(20260311)
n = 150
e = rng.standard_normal(n + 100)
# AR(2) with mean 4: (1 - 0.6 L - 0.25 L^2)(y - 4) = e
ar2 = np.zeros(n + 100)
for t in range(2, n + 100):
    ar2[t] = 0.6 * ar2[t - 1] + 0.25 * ar2[t - 2] + e[t]
ar2 = np.round(4.0 + ar2[100:], 6)
# ARMA(1,1): (1 - 0.8 L) y = (1 - 0.5 L) e, no mean
e = rng.standard_normal(n + 100)
arma = np.zeros(n + 100)
for t in range(1, n + 100):
    arma[t] = 0.8 * arma[t - 1] + e[t] - 0.5 * e[t - 1]
arma = np.round(arma[100:], 6)
# Airline model: (1 - L)(1 - L^12) y = (1 - 0.4 L)(1 - 0.6 L^12) 0.05 e, y starting at 5
m = 156
e = 0.05 * rng.standard_normal(m + 13)
w = np.array([e[t] - 0.4 * e[t - 1] - 0.6 * e[t - 12] + 0.24 * e[t - 13] for t in range(13, m + 13)])
air = np.zeros(m)
air[:13] = 5.0 + 0.01 * np.arange(13)
for t in range(13, m):
    air[t] = air[t - 1] + air[t - 12] - air[t - 13] + w[t]
air = np.round(air, 6)
with open("boxjenk_stderrs.csv", "w") as f:
    f.write("ar2,arma,air\n")
    for t in range(m):
        f.write("%s,%s,%.6f\n" % ("%.6f" % ar2[t] if t < n else "", "%.6f" % arma[t] if t < n else "", air[t]))


def standardised(u, order, seasonal, params):
    # v_t / sqrt(f_t) and log f_t by the exact filter, the shock variance 1.
    mod = SARIMAX(u, order=order, seasonal_order=seasonal, trend="n")
    res = mod.filter(np.r_[params, 1.0])
    v = res.forecasts_error[0]
    f = res.forecasts_error_cov[0, 0]
    return v / np.sqrt(f), np.log(f)


def case(name, y, order, seasonal, constant, start):
    k = len(start)

    def split(x):
        mu = x[0] if constant else 0.0
        return y - mu, x[1:] if constant else x

    def iteration_residuals(x):
        u, p = split(x)
        z, logf = standardised(u, order, seasonal, p)
        return np.exp(logf.mean() / 2) * z

    def objective(x):
        try:
            r = iteration_residuals(x)
        except Exception:
            return 1e30
        return r @ r if np.all(np.isfinite(r)) else 1e30

    x = minimize(objective, start, method="Nelder-Mead", options={"xatol": 1e-12, "fatol": 1e-16, "maxiter": 40000, "maxfev": 80000}).x
    x = minimize(objective, x, method="BFGS", options={"gtol": 1e-12}).x
    r0 = iteration_residuals(x)
    J = np.empty((len(r0), k))
    for i in range(k):
        xi = x.copy()
        xi[i] += 1e-6
        J[:, i] = (iteration_residuals(xi) - r0) * 1e6
    u, p = split(x)
    z, logf = standardised(u, order, seasonal, p)
    nobs = len(z)
    s2 = z @ z / (nobs - k)
    se = np.sqrt(np.diag(np.linalg.inv(J.T @ J)) * s2)
    # The same form from the final residuals v_t / sqrt(f_t) (no exp(lambda/2)).
    Jf = np.empty_like(J)
    for i in range(k):
        xi = x.copy()
        xi[i] += 1e-6
        ui, pi = split(xi)
        Jf[:, i] = (standardised(ui, order, seasonal, pi)[0] - z) * 1e6
    se_final = np.sqrt(np.diag(np.linalg.inv(Jf.T @ Jf)) * s2)
    # The inverse Hessian of half the sum of squares, which BFGS approximates.
    H = approx_hess3(x, lambda p: 0.5 * objective(p))
    se_hessian = np.sqrt(np.diag(np.linalg.inv(H)) * s2)
    print(name, "coef", " ".join("%.6f" % c for c in x))
    print(name, "stderr", " ".join("%.7g" % s for s in se))
    print(name, "final-residual form", " ".join("%.7g" % s for s in se_final),
          "ratio", " ".join("%.4f" % q for q in se_final / se))
    print(name, "inverse-Hessian form", " ".join("%.7g" % s for s in se_hessian))


case("ar2", ar2, (2, 0, 0), (0, 0, 0, 0), True, np.array([4.0, 0.5, 0.2]))
case("arma", arma, (1, 0, 1), (0, 0, 0, 0), False, np.array([0.7, -0.4]))
wair = (air[13:] - air[12:-1]) - (air[1:-12] - air[:-13])
case("airline", wair, (0, 0, 1), (0, 0, 1, 12), False, np.array([-0.3, -0.5]))
