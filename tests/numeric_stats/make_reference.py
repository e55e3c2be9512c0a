#!/usr/bin/python3
# Writes reference_values.txt: independent reference values for the distribution and
# special-function tests. Run with Debian's python3-mpmath and python3-scipy:
#   /usr/bin/python3 make_reference.py > reference_values.txt
# Each line: function name, arguments, expected value, relative tolerance, absolute
# tolerance. "NA" marks an expected missing value.
import mpmath as mp
from scipy import stats
from scipy.stats import _hypotests

mp.mp.dps = 50
rows = []

def add(name, args, value, rtol=1e-14, atol=0.0):
    if value is None:
        v = "NA"
    else:
        v = mp.nstr(mp.mpf(value), 20, min_fixed=-10**9, max_fixed=10**9) if False else repr(float(value))
    rows.append("%s %s %s %.3g %.3g" % (name, " ".join(repr(float(a)) for a in args), v, rtol, atol))

def Phi(x): return mp.ncdf(x)

def bisect(f, lo, hi, n=190):
    """Root of an increasing or decreasing f on [lo, hi] by bisection."""
    lo = mp.mpf(lo); hi = mp.mpf(hi)
    flo = f(lo)
    for _ in range(n):
        mid = (lo + hi) / 2
        fm = f(mid)
        if (fm < 0) == (flo < 0): lo, flo = mid, fm
        else: hi = mid
    return (lo + hi) / 2

def log_root(f, target, lo=-30, hi=700):
    """x > 0 with log f(x) = log target, searched in log x."""
    lt = mp.log(mp.mpf(target))
    return mp.e ** bisect(lambda w: mp.log(f(mp.e ** w)) - lt, lo, hi)

# Normal: lower and tail, deep tails through the asymptotic range.
for x in [0, 0.5, -1, 1.96, -3, 5, -5.5, -6, -10, -20, -30, -37.5, 8.2, 25]:
    add("NormalLower", [x], Phi(x))
    add("NormalTail", [x], Phi(-abs(x)))
for x in [-5.5, -8, -20, -100, -1000, -2, 0, 3]:
    add("MillsRatio", [x], mp.npdf(x) / Phi(x))
    lam = mp.npdf(x) / Phi(x)
    add("MillsDerivative", [x], -(lam + x) * lam, 1e-12)
for p in [1e-15, 1e-10, 0.001, 0.025, 0.3, 0.5, 0.975, 0.999999, 1 - 1e-12]:
    add("InverseNormal", [p], -mp.sqrt(2) * mp.erfinv(1 - 2 * mp.mpf(p)) if p != 0.5 else 0, 1e-14, 1e-16)
add("InverseNormal", [1e-16], None)
add("InverseNormal", [1], None)
add("InverseNormal", [0], None)

def bvn(x, y, r):
    if r == 1: return Phi(min(x, y))
    if r == -1: return max(0, Phi(x) - Phi(-y))
    s = mp.sqrt(1 - mp.mpf(r) ** 2)
    return mp.quad(lambda t: mp.npdf(t) * Phi((y - r * t) / s), [-mp.inf, min(x, 0), x])
for x, y, r in [(0, 0, 0.5), (1, -1, 0.3), (-2, 1.5, -0.7), (0.5, 0.5, 0.95), (-1, -2, 0.99),
                (2, 2, -0.95), (-3, -3, 0.2), (1, 2, 1), (1, -0.5, -1), (-5, -5, 0.8), (0.3, -0.2, -0.999)]:
    add("BivariateNormal", [x, y, r], bvn(x, y, r), 1e-13, 1e-16)
add("BivariateNormal", [0, 0, 1.5], None)

# t
def ttail(x, nu):
    nu = mp.mpf(nu); x = mp.mpf(x)
    return mp.betainc(nu / 2, 0.5, 0, nu / (nu + x * x), regularized=True)
for x, nu in [(2, 10), (0, 5), (1.5, 1), (3, 2.5), (10, 3), (1e5, 1), (2, 1e6), (0.1, 0.2), (50, 30), (1e20, 2)]:
    add("TTail", [x, nu], ttail(x, nu), 1e-13)
add("TTail", [1, 0], None)
def tdens(x, nu):
    nu = mp.mpf(nu); x = mp.mpf(x)
    return mp.gamma((nu + 1) / 2) / (mp.sqrt(nu * mp.pi) * mp.gamma(nu / 2)) * (1 + x * x / nu) ** (-(nu + 1) / 2)
for x, nu in [(0, 1), (1, 3), (-2.5, 10), (40, 4), (0.3, 1e7)]:
    add("TDensity", [x, nu], tdens(x, nu), 1e-13)
add("TDensity", [1, -1], None)
for p, nu in [(0.05, 10), (0.5, 1), (1e-10, 3), (1e-300, 1), (1e-100, 50), (0.99, 7), (1, 4)]:
    t = 0 if p == 1 else log_root(lambda t: ttail(t, nu), p, -30, 700)
    add("InverseTTail", [p, nu], t, 1e-13)
add("InverseTTail", [0, 5], None)
add("InverseTTail", [-0.1, 5], None)
add("InverseTTail", [1.5, 5], None)
add("InverseTTail", [0.1, 0], None)

# Non-central t (SciPy's nct is Boost's implementation)
for x, nu, d in [(1, 10, 0.5), (-1, 5, 1), (3, 20, 2), (0.5, 3, -1), (10, 15, 8), (2, 4, 0)]:
    add("NoncentralTCdf", [x, nu, d], stats.nct.cdf(x, nu, d), 1e-9, 1e-12)
for x, nu, d in [(1, 10, 0.5), (3, 20, 2), (0.5, 3, -1), (0, 6, 1.5), (-1, 8, 1), (10, 15, 8)]:
    add("NoncentralTLogDensity", [x, nu, d], mp.log(stats.nct.pdf(x, nu, d)), 1e-8, 1e-10)

# Chi-square
def q(a, x): return mp.gammainc(a, x, mp.inf, regularized=True)
def p(a, x): return mp.gammainc(a, 0, x, regularized=True)
for x, nu in [(3.84, 1), (0, 3), (1, 2), (100, 10), (1500, 20), (0.001, 0.5), (50, 50), (1e4, 1e4), (1e-5, 3), (700, 3)]:
    add("ChiSquareTail", [x, nu], q(mp.mpf(nu) / 2, mp.mpf(x) / 2), 1e-13)
add("ChiSquareTail", [-1, 3], None)
add("ChiSquareTail", [1, 0], None)
for x, nu in [(1, 1), (3, 4), (200, 150), (1e-3, 2)]:
    nu2 = mp.mpf(nu) / 2
    add("ChiSquareDensity", [x, nu], mp.e ** (-mp.mpf(x) / 2) * (mp.mpf(x) / 2) ** (nu2 - 1) / (2 * mp.gamma(nu2)), 1e-13)
add("ChiSquareDensity", [0, 3], None)
for pp, nu in [(0.05, 1), (0.5, 10), (1e-100, 5), (1e-300, 2), (0.999999, 3), (0.9, 1000), (1, 3)]:
    if pp == 1:
        add("InverseChiSquare", [pp, nu], 0)
        continue
    a = mp.mpf(nu) / 2
    x = log_root(lambda x: q(a, x / 2), pp, -40, 10)
    add("InverseChiSquare", [pp, nu], x, 1e-12)
add("InverseChiSquare", [0, 3], None)
add("InverseChiSquare", [0.5, 0], None)

# Non-central chi-square: Poisson mixture in high precision
def ncx2(x, k, lam, upper=False):
    x = mp.mpf(x); lam = mp.mpf(lam)
    s = mp.mpf(0)
    j = 0
    while True:
        w = mp.e ** (-lam / 2) * (lam / 2) ** j / mp.factorial(j)
        term = w * (q(mp.mpf(k) / 2 + j, x / 2) if upper else p(mp.mpf(k) / 2 + j, x / 2))
        s += term
        if j > lam / 2 + 20 and w < mp.mpf(10) ** -40: break
        j += 1
    return s
def ncx2d(x, k, lam):
    x = mp.mpf(x); lam = mp.mpf(lam); s = mp.mpf(0); j = 0
    while True:
        w = mp.e ** (-lam / 2) * (lam / 2) ** j / mp.factorial(j)
        a = mp.mpf(k) / 2 + j
        s += w * mp.e ** (-x / 2) * (x / 2) ** (a - 1) / (2 * mp.gamma(a))
        if j > lam / 2 + 20 and w < mp.mpf(10) ** -40: break
        j += 1
    return s
for x, k, lam in [(3, 2, 1), (10, 5, 4), (0.5, 1, 10), (100, 10, 50), (1, 3, 30), (400, 4, 200)]:
    add("NoncentralChiSquare", [x, k, lam], ncx2(x, k, lam), 1e-12, 1e-300)
    add("NoncentralChiSquareDensity", [x, k, lam], ncx2d(x, k, lam), 1e-12, 1e-300)
    add("NoncentralChiSquareTail", [x, k, lam], ncx2(x, k, lam, True), 1e-12, 1e-300)
add("NoncentralChiSquare", [0, 3, 2], 0)
add("NoncentralChiSquare", [-1, 3, 2], None)
add("NoncentralChiSquare", [1, 3, -2], None)
for pp, k, lam in [(0.5, 3, 2), (0.95, 10, 5), (1e-6, 2, 8), (0.999, 1, 20)]:
    mp.mp.dps = 30
    x = mp.e ** bisect(lambda w: ncx2(mp.e ** w, k, lam) - pp, -20, 8, 110)
    mp.mp.dps = 50
    add("InverseNoncentralChiSquare", [pp, k, lam], x, 1e-11)
add("InverseNoncentralChiSquare", [0, 3, 2], 0)
add("InverseNoncentralChiSquare", [1, 3, 2], None)
add("InverseNoncentralChiSquare", [0.5, 3, -1], None)

# F
def ftail(f, d1, d2):
    f = mp.mpf(f); d1 = mp.mpf(d1); d2 = mp.mpf(d2)
    return mp.betainc(d2 / 2, d1 / 2, 0, d2 / (d1 * f + d2), regularized=True)
for f, d1, d2 in [(4, 2, 10), (1, 5, 5), (0, 3, 4), (100, 3, 200), (1e-4, 10, 2), (1.2, 1000, 1000), (1e6, 1, 1)]:
    add("FTail", [f, d1, d2], ftail(f, d1, d2), 1e-13)
add("FTail", [-1, 3, 4], None)
add("FTail", [1, 0, 4], None)
for pp, d1, d2 in [(0.05, 2, 10), (0.5, 5, 5), (1e-50, 3, 30), (0.999, 4, 8), (1, 3, 3)]:
    if pp == 1:
        add("InverseFTail", [pp, d1, d2], 0); continue
    add("InverseFTail", [pp, d1, d2], log_root(lambda f: ftail(f, d1, d2), pp, -30, 300), 1e-12)
add("InverseFTail", [0, 3, 3], None)

# Counts
for mean, c in [(2, 1), (0, 3), (10, 5), (100, 150), (1000, 800), (0.5, 0), (1e4, 1e4)]:
    add("PoissonCdf", [mean, c], q(mp.mpf(c) + 1, mp.mpf(mean)), 1e-13, 1e-300)
add("PoissonCdf", [-1, 3], None)
add("PoissonCdf", [2, -1], None)
for mean, k in [(2, 3), (1e3, 1005), (0.1, 7), (5, 0), (1e6, 1e6 + 3)]:
    add("LogPoissonProbability", [mean, k], k * mp.log(mean) - mean - mp.loggamma(k + 1), 1e-14, 1e-14)
add("LogPoissonProbability", [-1, 3], None)
for x, r, pp in [(3, 2, 0.4), (0, 5, 0.3), (10, 2.5, 0.9), (1000, 30, 0.05)]:
    add("LogNegBinomial", [x, r, pp], mp.loggamma(x + r) - mp.loggamma(x + 1) - mp.loggamma(r) + x * mp.log(1 - mp.mpf(pp)) + r * mp.log(pp), 1e-13, 1e-14)
add("LogNegBinomial", [3, 2, 1], None)
add("LogNegBinomial", [-1, 2, 0.5], None)

# Gamma family
for x in [0.5, 1, 2, 1e-8, 0.9, 1.1, 1.9, 2.1, 3.7, 10.5, 15, 100.25, 1e6, 1e300, -0.5, -2.5, -10.3, -1e-5]:
    add("LogGamma", [x], mp.log(abs(mp.gamma(x))) if abs(x) < 1e5 else mp.loggamma(x), 2e-14, 1e-16)
for x in [0, -2, -100]:
    add("LogGamma", [x], None)
for x in [0.5, 5, 10.1, 170.5, -0.5, -3.5, -2.2, 1e-10, 171.5]:
    add("Gamma", [x], mp.gamma(x), 1e-13)
add("Gamma", [-3], None)
add("Gamma", [200], None)
for x in [5, 20, 0.5, 3.5]:
    add("Factorial", [x], mp.gamma(x + 1), 1e-14)
for n, k in [(5, 2), (50, 25), (1000, 3), (10.5, 3), (-2.5, 2), (4, 0), (60, 30)]:
    add("Binomial", [n, k], mp.binomial(n, k), 1e-13)
add("Binomial", [3, -1], None)
add("Binomial", [3, 5], None)
for n, k in [(50, 25), (1e6, 500)]:
    add("LogBinomial", [n, k], mp.log(mp.binomial(n, k)), 1e-13)
for x in [1, 0.5, 1.4616321449683623, 1.5, 10, 1e-8, 100, 29.9, 1e6]:
    add("Digamma", [x], mp.digamma(x), 1e-14, 1e-15)
for x in [1, 0.5, 1e-4, 30, 200, 3.3]:
    add("Trigamma", [x], mp.psi(1, x), 1e-14)
add("Digamma", [0], None)
add("Trigamma", [-1], None)
for a, x in [(1, 1), (0.5, 2), (10, 3), (3, 10), (100, 90), (100, 110), (1e4, 1e4 + 50), (0.01, 0.5), (5, 1e-3), (2, 60), (0.001, 0.001)]:
    add("IncompleteGamma", [a, x], p(mp.mpf(a), mp.mpf(x)), 1e-13, 1e-300)
    add("IncompleteGammaUpper", [a, x], q(mp.mpf(a), mp.mpf(x)), 1e-13, 1e-300)
add("IncompleteGamma", [0, 1], None)
add("IncompleteGamma", [2, -1], 0)
for a, b, x in [(2, 3, 0.5), (0.5, 0.5, 0.1), (10, 20, 0.9), (100, 100, 0.5), (1000, 1000, 0.48), (0.1, 50, 0.01), (5, 2, 0.999), (1e4, 0.5, 0.9999), (30, 40, 0.02)]:
    add("IncompleteBeta", [a, b, x], mp.betainc(a, b, 0, x, regularized=True), 1e-13, 1e-300)
add("IncompleteBeta", [2, 3, 0], 0)
add("IncompleteBeta", [2, 3, -1], 0)
add("IncompleteBeta", [2, 3, 1.5], 1)
add("IncompleteBeta", [0, 3, 0.5], None)
for a, b in [(1, 1), (0.5, 0.5), (20, 30), (1e6, 2.5), (1e8, 1e8), (3, 1e-3)]:
    add("LogBeta", [a, b], mp.log(mp.beta(a, b)), 1e-14, 1e-15)
for x, a, b in [(0.3, 2, 5), (0.999, 0.5, 0.5)]:
    add("LogBetaDensity", [x, a, b], (a - 1) * mp.log(x) + (b - 1) * mp.log(1 - mp.mpf(x)) - mp.log(mp.beta(a, b)), 1e-13)
add("LogBetaDensity", [1, 2, 2], None)
for x, s, c in [(2, 3, 1.5), (0.1, 0.5, 2)]:
    add("LogGammaDensity", [x, s, c], (s - 1) * mp.log(x) - s * mp.log(c) - mp.mpf(x) / c - mp.loggamma(s), 1e-13)
add("LogGammaDensity", [0, 2, 2], None)

# Bessel J
for n, x in [(0, 1), (1, 1), (0, 2.404825557695773), (2, 0.5), (5, 3), (0, 30), (1, 50.5), (3, 40), (50, 40), (10, 100),
             (0, 1e-5), (7, 1e-3), (1, -2), (-3, 2), (0, 1000), (20, 15), (100, 5)]:
    add("BesselJ", [n, x], mp.besselj(n, x), 1e-13, 1e-16)
for n in [2, 5]:
    add("BesselJ", [n, 0], 0)
add("BesselJ", [0, 0], 1)

# Logistic
for x in [0, 2, -3, 30, -300]:
    add("LogLogisticCdf", [x], -mp.log(1 + mp.e ** (-mp.mpf(x))), 1e-14, 1e-300)
add("LogLogisticCdf", [400], 0)
add("LogLogisticCdf", [-400], None)
for x, b in [(0, 1), (1, 2), (-2, 0.5), (401, 1), (-401, 1)]:
    v = 1 / (1 + b * mp.e ** (-mp.mpf(x))) if abs(x) <= 400 else (1 if x > 0 else 0)
    add("Logistic", [x, b], v, 1e-14)

# GED: unit variance, shape c (exponent |x|^(2/c)); c = 1 is the normal.
def gedcdf(x, c):
    nu = mp.mpf(2) / c
    lam = mp.sqrt(mp.mpf(2) ** (-2 / nu) * mp.gamma(1 / nu) / mp.gamma(3 / nu))
    w = (abs(mp.mpf(x)) / lam) ** nu / 2
    half = mp.gammainc(1 / nu, 0, w, regularized=True) / 2
    return 0.5 + half if x > 0 else 0.5 - half
for x, c in [(1, 1), (-1.5, 1), (2, 0.5), (-3, 1.5), (0.3, 2), (-8, 1.2), (0, 1)]:
    add("GedCdf", [x, c], gedcdf(x, c) if x != 0 else 0.5, 1e-13, 1e-300)
add("GedCdf", [1, 0], None)
for pp, c in [(0.975, 1), (0.1, 1.5), (1e-8, 0.7), (0.5, 2)]:
    if pp == 0.5:
        add("InverseGed", [pp, c], 0); continue
    x = bisect(lambda x: gedcdf(x, c) - pp, -60, 60) if pp > 1e-3 else -log_root(lambda x: gedcdf(-x, c), pp, -5, 6)
    add("InverseGed", [pp, c], x, 1e-12)
add("InverseGed", [0, 1], None)
add("InverseGed", [1, 1], None)

# Generalized Pareto / extreme value: closed forms
def gp(x, k, mu, s):
    z = (mp.mpf(x) - mu) / s
    if x <= mu: return 0
    if k == 0: return 1 - mp.e ** (-z)
    w = 1 - k * z
    return 1 if w <= 0 else 1 - w ** (1 / mp.mpf(k))
for a in [(2, 0.3, 1, 2), (2, 0, 1, 2), (5, 0.5, 0, 1), (0.5, 1, 1, 1), (3, -0.2, 0, 1)]:
    add("GenParetoCdf", list(a), gp(*a), 1e-14)
add("GenParetoCdf", [2, 0.3, 1, 0], None)
for a in [(2, 0.3, 1, 2), (2, 0, 1, 2), (3, -0.2, 0, 1)]:
    x, k, mu, s = a
    z = (mp.mpf(x) - mu) / s
    v = -mp.log(s) - z if k == 0 else (1 / mp.mpf(k) - 1) * mp.log(1 - k * z) - mp.log(s)
    add("LogGenParetoDensity", list(a), v, 1e-14)
add("LogGenParetoDensity", [0.5, 0.3, 1, 2], None)
for a in [(0.3, 0.3, 1, 2), (0.9, 0, 1, 2), (0, -0.2, 0, 1)]:
    pp, k, mu, s = a
    v = mu - s * mp.log(1 - mp.mpf(pp)) if k == 0 else mu + s * (1 - (1 - mp.mpf(pp)) ** k) / k
    add("InverseGenPareto", list(a), v, 1e-14, 1e-300)
add("InverseGenPareto", [1, 0.3, 1, 2], None)
def gev(x, k, mu, s):
    z = (mp.mpf(x) - mu) / s
    if k == 0: return mp.e ** (-mp.e ** (-z))
    w = 1 - k * z
    if w <= 0: return 1 if k > 0 else 0
    return mp.e ** (-(w ** (1 / mp.mpf(k))))
for a in [(1, 0.2, 0, 1), (1, 0, 0, 1), (-2, -0.3, 0, 1), (10, 0.2, 0, 1), (-10, -0.3, 0, 1), (0.5, -0.1, 1, 3)]:
    add("GevCdf", list(a), gev(*a), 1e-14)
for a in [(1, 0.2, 0, 1), (1, 0, 0, 1), (-2, -0.3, 0, 1)]:
    x, k, mu, s = a
    z = (mp.mpf(x) - mu) / s
    if k == 0: v = -z - mp.e ** (-z) - mp.log(s)
    else:
        w = 1 - k * z
        v = (1 / mp.mpf(k) - 1) * mp.log(w) - w ** (1 / mp.mpf(k)) - mp.log(s)
    add("LogGevDensity", list(a), v, 1e-14)
for a in [(0.5, 0.2, 0, 1), (0.5, 0, 0, 1), (1, 0.2, 0, 1), (0.01, -0.3, 2, 0.5)]:
    pp, k, mu, s = a
    if pp == 1: v = mu + s / mp.mpf(k)
    elif k == 0: v = mu - s * mp.log(-mp.log(pp))
    else: v = mu + s * (1 - (-mp.log(pp)) ** k) / k
    add("InverseGev", list(a), v, 1e-14)
add("InverseGev", [1, 0, 0, 1], None)
add("InverseGev", [0, 0.2, 0, 1], None)

# Outlier critical value: Φ⁻¹(1 - 0.025/n)
for n in [1, 10, 100]:
    add("OutlierCriticalValue", [n], -mp.sqrt(2) * mp.erfinv(2 * (mp.mpf(0.025) / n) - 1) * -1 if False else mp.sqrt(2) * mp.erfinv(1 - 2 * mp.mpf(0.025) / n), 1e-13)

# Quadratic forms: exact chi-square cases and an indefinite form by direct integration
# of Imhof's formula in high precision (the implementation integrates by Simpson's rule
# to about 1e-4).
def imhof(x, lams):
    def f(u):
        th = sum(mp.atan(l * u) for l in lams) / 2 - x * u / 2
        rho = mp.fprod((1 + (l * u) ** 2) ** 0.25 for l in lams)
        return mp.sin(th) / (u * rho)
    return 0.5 - mp.quadosc(f, [0, mp.inf], omega=abs(x) / 2 if x != 0 else 1) / mp.pi
for x in [1, 3, 8]:
    add("QuadFormDiagonal3", [1, 1, 1, x], p(mp.mpf(1.5), mp.mpf(x) / 2), 0, 2e-4)
for x in [0.5, 2]:
    add("QuadFormDiagonal3", [2, -1, 0.5, x], imhof(x, [2, -1, 0.5]), 0, 2e-4)

# Nyblom (limiting distribution of the integral of a squared Brownian bridge): for one
# component the Cramér-von Mises limit of SciPy.
for x in [0.1, 0.3, 0.46136, 0.74346, 1.2]:
    add("NyblomTail", [x, 1], 1 - _hypotests._cdf_cvm_inf(x), 1e-8, 1e-11)

print("\n".join(rows))
