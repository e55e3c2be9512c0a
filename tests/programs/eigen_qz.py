# Reference values of eigen_qz.vkp (run once with /usr/bin/python3 and scipy).
import numpy as np, scipy.linalg as sl
a = np.array([[1, 2, .5], [0, 3, 1], [2, 1, .2]]); b = np.array([[1, .5, 0], [.2, 2, .1], [0, .3, 1.5]])
print(sl.eigvals(a, b))
AA, BB, al, be, Q, Z = sl.ordqz(a, b, sort='iuc', output='real'); print(al / be)
