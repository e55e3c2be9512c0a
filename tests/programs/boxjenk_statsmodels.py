# Exact ML by statsmodels ARIMA for the same fixtures (cross-check of R's values).
import numpy as np, pandas as pd
from statsmodels.tsa.arima.model import ARIMA
from statsmodels.datasets import get_rdataset
d = pd.read_csv("boxjenk_sim.csv")
ap = pd.read_csv("/work/wt-boxjenk/tests/programs/esmooth_air.csv")["ap"].values
lap = np.log(ap)
def show(name, res):
    print(name, " ".join("%.8f" % v for v in res.params), "llf %.10g" % res.llf)
show("ar1", ARIMA(d.ar1.values, order=(1,0,0), trend="c").fit(method="innovations_mle" if False else "statespace", method_kwargs={"gtol":1e-12}))
show("ma1", ARIMA(d.ma1.values, order=(0,0,1), trend="n").fit(method_kwargs={"gtol":1e-12}))
show("arma11", ARIMA(d.arma11.values, order=(1,0,1), trend="c").fit(method_kwargs={"gtol":1e-12}))
show("arma21", ARIMA(d.arma21.values, order=(2,0,1), trend="n").fit(method_kwargs={"gtol":1e-12}))
show("airline", ARIMA(lap, order=(0,1,1), seasonal_order=(0,1,1,12), trend="n").fit(method_kwargs={"gtol":1e-12}))
from statsmodels.tsa.statespace.sarimax import SARIMAX
show("airline_differenced_first", SARIMAX(lap, order=(0,1,1), seasonal_order=(0,1,1,12), simple_differencing=True).fit(disp=False, gtol=1e-12))
