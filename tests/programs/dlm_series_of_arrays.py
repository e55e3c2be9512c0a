# Reference values of dlm_series_of_arrays.vkp from statsmodels' Kalman filter and
# smoother (python3-statsmodels). The model x_t = A x_{t-1} + w_t, y_t = C'x_t + v_t with
# x_0 ~ N(0, I) is put to statsmodels with an entry 0 that has no observation, so that
# its state disturbance 0 is the shock w_1 of entry 1.
import numpy as np
import statsmodels.api as sm

y = np.array([[1.2, 0.7, 2.1, 1.6, 2.9, 2.4, 3.3, 3.9],
              [0.4, 0.9, 0.3, 1.4, 1.1, 1.9, 1.5, 2.2]]).T
A = np.array([[0.8, 0.2], [0.1, 0.9]])
C = np.array([[1.0, 0.5], [0.0, 1.0]])          # n x p: y = C'x
SW = np.array([[0.5, 0.1], [0.1, 0.3]])
SV = np.array([[0.4, 0.05], [0.05, 0.2]])

data = np.vstack([np.full((1, 2), np.nan), y])
mod = sm.tsa.statespace.MLEModel(data, k_states=2)
mod['design'] = C.T
mod['obs_cov'] = SV
mod['transition'] = A
mod['selection'] = np.eye(2)
mod['state_cov'] = SW
# statsmodels' state at its time 0 is x_0 itself: the prior of time 0 before updating.
mod.initialize_known(np.zeros(2), np.eye(2))
f = mod.ssm.filter()
s = mod.ssm.smooth()

def show(name, v):
    print(name, ' '.join('%.10f' % x for x in np.ravel(v, order='F')))

def lower(m):  # the lower triangle by rows, as a symmetric array is stored
    return np.array([m[i, j] for i in range(m.shape[0]) for j in range(i + 1)])

t = 8  # entry 8 is statsmodels' time 8
show('xf(8)', f.filtered_state[:, t])
show('pf(8)', lower(f.filtered_state_cov[:, :, t]))
show('vf(5)', f.forecasts_error[:, 5])
show('sf(5)', lower(f.forecasts_error_cov[:, :, 5]))
show('yf(5)', f.forecasts[:, 5])
P, F = f.predicted_state_cov[:, :, t], f.forecasts_error_cov[:, :, t]
show('gf(8)', P @ C @ np.linalg.inv(F))
show('xs(1)', s.smoothed_state[:, 1])
show('ps(1)', lower(s.smoothed_state_cov[:, :, 1]))
show('ws(1)', s.smoothed_state_disturbance[:, 0])
show('ws(6)', s.smoothed_state_disturbance[:, 5])
show('sws(6)', lower(s.smoothed_state_disturbance_cov[:, :, 5]))
show('vs(4)', s.smoothed_measurement_disturbance[:, 4])
