"""Writes the Stata fixtures with pandas (release 114, both byte orders). Run once from
this folder with /usr/bin/python3; the results are committed and the tests do not need
pandas. make_dta.R writes the R fixtures beside them.

pandas_missing.dta is pandas_le.dta with the fourth value of "count" set to 32741, the
first missing code of an int (pandas will not store the code itself)."""
import numpy as np
import pandas as pd

frame = pd.DataFrame({
    "gdp": np.array([100.5, 101.25, np.nan, 5e307, -3.5], dtype=np.float64),
    "small": np.array([-5, 100, 0, 7, 1], dtype=np.int8),
    "count": np.array([32740, -32767, 12, 0, 5], dtype=np.int16),
    "big": np.array([2147483620, -7, 0, 1, 2], dtype=np.int32),
    "rate": np.array([0.25, np.nan, 1.5, 1.5e38, 3.0], dtype=np.float32),
    "label": ["a", "bb", "", "dddd", "e"],
})
frame.to_stata("pandas_le.dta", write_index=False, version=114, byteorder="<")
frame.to_stata("pandas_be.dta", write_index=False, version=114, byteorder=">")
data = bytearray(open("pandas_le.dta", "rb").read())
row = 8 + 1 + 2 + 4 + 4 + 4
at = len(data) - 5 * row + 3 * row + 9
assert data[at:at + 2] == (0).to_bytes(2, "little")
data[at:at + 2] = (32741).to_bytes(2, "little")
open("pandas_missing.dta", "wb").write(data)
open("versions.txt", "w").write("pandas %s numpy %s\n" % (pd.__version__, np.__version__))
