# The series of lagfilter_test.cpp and the Hodrick-Prescott trend of statsmodels
# (/usr/bin/python3 lagfilter_reference.py > lagfilter_reference.txt); the R values are
# appended by lagfilter_reference.R.
import numpy as np
from statsmodels.tsa.filters.hp_filter import hpfilter

t = np.arange(1, 121)
x = np.round(100 + 0.3 * t + 5 * np.sin(2 * np.pi * t / 12) + 3 * np.cos(t * 1.7) + 0.01 * t * t, 6)
print("x", " ".join(repr(float(v)) for v in x))
cycle, trend = hpfilter(x, lamb=1600)
print("hp1600", " ".join(repr(float(v)) for v in trend))
