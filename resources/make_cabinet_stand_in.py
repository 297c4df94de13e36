#!/usr/bin/env python3
"""Writes CabinetImpulse.cpp: a synthetic stand-in for the cabinet impulse response.

The response is built from its known properties only: the first 24 samples, the peak of 32364
units at sample 16, the minimum of -17531 units at sample 76, a tail that stays within 3 units
from sample 4096 and ends at sample 4273, and a sum of exactly 6513 units (units of 2^-15).
Between fixed anchor points a monotone cubic keeps every extreme at an anchor; after sample 150 a
set of decaying resonances with a little decaying noise fills the tail. Run it to regenerate the
table; replace the table to use a measured response.
"""

import math
import sys

LENGTH = 4352
LAST_NONZERO = 4273
TARGET_SUM = 6513

HEAD = [-139, -210, -317, -506, -774, -1082, -1194, -892, -236, 758, 2630, 5831, 10439, 16241,
        22687, 28669, 32364, 32125, 28238, 22700, 16013, 6214, -6128, -14521]

# (sample, units) anchors of the early ringing after the printed head.
ANCHORS = [(23, -14521), (24, -16610), (25, -17020), (26, -16820), (28, -15480), (33, -9100),
           (40, 1900), (48, 9400), (55, 6100), (62, -3900), (70, -14300), (76, -17531), (82, -14100),
           (92, -3100), (104, 7700), (118, 2600), (130, -6400), (145, -3100), (160, 3900), (175, 600)]


def monotone_cubic(points):
    """Fritsch-Carlson interpolation: no overshoot between anchors."""
    xs = [p[0] for p in points]
    ys = [float(p[1]) for p in points]
    n = len(points)
    d = [(ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]) for i in range(n - 1)]
    m = [0.0] * n
    m[0], m[-1] = d[0], d[-1]
    for i in range(1, n - 1):
        m[i] = 0.0 if d[i - 1] * d[i] <= 0 else (d[i - 1] + d[i]) / 2
    for i in range(n - 1):
        if d[i] == 0:
            m[i] = m[i + 1] = 0.0
            continue
        a, b = m[i] / d[i], m[i + 1] / d[i]
        s = a * a + b * b
        if s > 9:
            t = 3 / math.sqrt(s)
            m[i], m[i + 1] = t * a * d[i], t * b * d[i]
    values = {}
    for i in range(n - 1):
        x0, x1 = xs[i], xs[i + 1]
        h = x1 - x0
        for x in range(x0, x1 + 1):
            t = (x - x0) / h
            h00 = 2 * t ** 3 - 3 * t ** 2 + 1
            h10 = t ** 3 - 2 * t ** 2 + t
            h01 = -2 * t ** 3 + 3 * t ** 2
            h11 = t ** 3 - t ** 2
            values[x] = h00 * ys[i] + h10 * h * m[i] + h01 * ys[i + 1] + h11 * h * m[i + 1]
    return values


class Lcg:
    def __init__(self, seed):
        self.state = seed

    def uniform(self):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        return ((self.state >> 11) / float(1 << 53)) * 2 - 1


def build():
    units = [0.0] * LENGTH
    for i, v in enumerate(HEAD):
        units[i] = float(v)
    early = monotone_cubic(ANCHORS)
    for x, v in early.items():
        units[x] = v

    # Tail: decaying resonances (cabinet and speaker modes) plus decaying noise, faded in after 150.
    random = Lcg(20261212)
    modes = [(110, 2400, 480), (240, 1800, 440), (530, 1500, 400), (1180, 1100, 330), (2300, 800, 260),
             (3700, 600, 200), (5200, 400, 170)]
    phases = [random.uniform() * math.pi for _ in modes]
    rate = 48000.0
    for x in range(150, LAST_NONZERO + 1):
        fade = min(1.0, (x - 150) / 25.0)
        t = x - 150
        value = 0.0
        for (frequency, amplitude, decay), phase in zip(modes, phases):
            value += amplitude * math.exp(-t / decay) * math.sin(2 * math.pi * frequency * t / rate + phase)
        value += 400 * math.exp(-t / 400.0) * random.uniform()
        units[x] = (1 - fade) * units[x] + fade * value if x <= 175 else value

    # A slow positive body that sets the DC gain, then exact rounding fixes.
    rounded = [int(round(v)) for v in units]
    missing = TARGET_SUM - sum(rounded)
    body = [math.exp(-(x - 180) / 300.0) if 180 <= x < 2500 else 0.0 for x in range(LENGTH)]
    scale = missing / sum(body)
    print('DC body: %d units, %.1f at its start' % (missing, scale), file=sys.stderr)
    for x in range(LENGTH):
        units[x] += scale * body[x]
    rounded = [int(round(v)) for v in units]
    for x in range(4096, LENGTH):
        rounded[x] = max(-3, min(3, rounded[x]))
    for x in range(LAST_NONZERO + 1, LENGTH):
        rounded[x] = 0
    if rounded[LAST_NONZERO] == 0:
        rounded[LAST_NONZERO] = 1
    # Spread the last rounding difference one unit at a time over quiet samples of the middle.
    missing = TARGET_SUM - sum(rounded)
    step = 1 if missing > 0 else -1
    x = 1000
    while missing != 0:
        if abs(rounded[x]) < 200:
            rounded[x] += step
            missing -= step
        x = x + 7 if x + 7 < 3500 else 1000 + (x + 8) % 7
    return rounded


def check(units):
    assert len(units) == LENGTH
    assert units[:24] == HEAD
    assert max(units) == 32364 and units.index(max(units)) == 16 and units.count(32364) == 1
    assert min(units) == -17531 and units.index(min(units)) == 76 and units.count(-17531) == 1
    assert units[LAST_NONZERO] != 0 and all(v == 0 for v in units[LAST_NONZERO + 1:])
    assert all(abs(v) <= 3 for v in units[4096:LAST_NONZERO + 1])
    assert sum(units) == TARGET_SUM


def write(units, path):
    lines = []
    for i in range(0, LENGTH, 16):
        lines.append('    ' + ', '.join(str(v) for v in units[i:i + 16]) + ',')
    with open(path, 'w') as out:
        out.write('// Generated by make_cabinet_stand_in.py: a synthetic stand-in for the cabinet impulse\n'
                  '// response, made to meet its known properties. Replace this table with a measured\n'
                  '// response of the same length to change the cabinet.\n'
                  '#include "resources/CabinetImpulse.h"\n\n// clang-format off\n'
                  'const std::int16_t cabinetImpulseUnits[cabinetImpulseLength] = {\n')
        out.write('\n'.join(lines))
        out.write('\n};\n')


if __name__ == '__main__':
    table = build()
    check(table)
    write(table, sys.argv[1] if len(sys.argv) > 1 else 'CabinetImpulse.cpp')
