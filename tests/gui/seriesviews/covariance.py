# Reference values of the Series window's covariance view (divisor m, casewise deletion),
# computed with numpy (Debian python3-numpy): /usr/bin/python3 covariance.py > covariance.txt
import numpy as np

a = {t: v for t, v in zip(range(1, 11), [3, 1, 4, 1, 5, 9, 2, 6, 5, 3])}
b = {t: v for t, v in zip(range(3, 13), [2, 7, 1, 8, 2, 8, 1, 8, 2, 8])}


def moments(name, series, entries):
    x = np.array([[s[t] for t in entries] for s in series], dtype=float)
    c = np.cov(x, bias=True)
    r = np.corrcoef(x)
    print(name, len(entries), " ".join("%.15g" % v for v in np.atleast_2d(c)[np.tril_indices(len(series))]),
          " ".join("%.15g" % v for v in np.atleast_2d(r)[np.triu_indices(len(series), 1)]))


moments("overlap", [a, b], list(range(3, 11)))
moments("na5", [a, b], [t for t in range(3, 11) if t != 5])
moments("single", [{1: 1, 2: 2, 3: 3}], [1, 2, 3])
# smpl(series=d) 1 12 with d = 0 at entry 7: the common range 3..10 without entry 7.
moments("smpl7", [a, b], [t for t in range(3, 11) if t != 7])
