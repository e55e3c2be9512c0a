// Time Series > Box-Jenkins (ARIMA) Models: a BOXJENK instruction (differencing, the mean,
// the estimation method, the ARMA parts by count or by listed lags) with a regressor card
// or one card per transfer-function input entered in "Transfer/Intervention Item".
#pragma once

void RunBoxJenkDialog();
