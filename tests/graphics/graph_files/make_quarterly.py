# Writes quarterly.csv: three made-up quarterly series, 1995:1 to 2004:4.
import math
with open('quarterly.csv', 'w') as f:
    f.write('date,gdp,cons,inv\n')
    for i in range(40):
        f.write('%d:%d,%.3f,%.3f,%.3f\n' % (1995 + i // 4, i % 4 + 1, 100 + 2 * i + 5 * math.sin(i / 3),
                                         60 + 1.5 * i, 20 + 3 * math.cos(i / 2)))
