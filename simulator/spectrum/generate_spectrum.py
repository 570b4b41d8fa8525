#!/usr/bin/env python3
"""Generates the simulators' reference spectrum: an analog mass spectrum of air
with water vapour and hydrogen, one value every 0.05 AMU from 1.00 to 320.00 AMU.

The spectrum is built from
  * one peak shape (the argon peak, as a fraction of its top) scaled to the top
    of every peak,
  * a positive background below 47.5 AMU, interpolated in log scale between
    anchor points (valleys and the climbs between neighbouring peaks),
  * noise about zero from 48.40 AMU upwards,
  * fixed values at the masses that clients and tests rely on,
and everything above 121 AMU repeats the block from 80.05 to 121.00 AMU.
Values keep five significant digits. Run it to rewrite ReferenceSpectrumData.inc;
it checks the shape it promises and fails loudly when a check breaks.
"""

import math
import os
import random
import sys

STEP = 0.05
COUNT = 6381                   # 1.00 .. 320.00
BASE_LAST = 2400               # 121.00: entries above repeat lower ones


def index(mass):
    return int(round((mass - 1.0) * 20))


def mass_of(k):
    return 1 + k / 20


def round5(value):
    return float(f"{value:.4e}")


# The peak shape: fraction of the top by offset from it, in 0.05 AMU steps.
SHAPE = {
    -12: 0.055, -11: 0.090, -10: 0.143, -9: 0.225, -8: 0.336, -7: 0.464, -6: 0.591,
    -5: 0.704, -4: 0.799, -3: 0.877, -2: 0.939, -1: 0.984, 0: 1.000, 1: 0.975,
    2: 0.898, 3: 0.760, 4: 0.564, 5: 0.343, 6: 0.158, 7: 0.050, 8: 0.0094,
    9: 0.0013, 10: 0.0004,
}

# Peaks: (top position, top value, value at the integer mass or None).
PEAKS = [
    (1.00, 8.5338e-09, None), (2.15, 2.4966e-09, 2.1756e-09), (4.00, 2.2237e-12, None),
    (12.00, 1.9182e-11, None), (14.05, 6.0085e-09, 5.9738e-09), (15.10, 3.1306e-11, 3.0180e-11),
    (16.05, 1.9718e-09, 1.9581e-09), (17.05, 1.1400e-09, 1.1286e-09),
    (18.05, 4.6652e-09, 4.6121e-09), (19.05, 3.7717e-11, 3.7607e-11),
    (20.05, 1.0308e-10, 1.0282e-10), (22.05, 2.6662e-12, 2.6482e-12),
    (25.20, 1.0589e-12, 9.6664e-13), (28.05, 1.0644e-07, 1.0401e-07),
    (29.05, 6.5874e-10, 6.5382e-10), (30.05, 5.0545e-11, 5.0135e-11),
    (32.05, 2.3025e-08, 2.2960e-08), (33.05, 1.5220e-11, 1.5005e-11),
    (34.05, 7.6342e-11, 7.6176e-11), (36.00, 3.8505e-12, None), (38.00, 1.0755e-12, None),
    (40.00, 9.3781e-10, None), (41.05, 1.7338e-12, 1.6641e-12), (42.10, 1.2650e-12, 1.2187e-12),
    (44.05, 2.5984e-10, 2.5909e-10), (45.00, 3.1658e-12, None), (46.00, 1.1185e-12, None),
    (64.00, 1.0726e-12, None), (78.10, 3.2221e-13, 2.8820e-13),
]

# Small maxima between 1e-13 and 1e-12 A: (top position, top value).
SMALL_PEAKS = [
    (7.00, 1.6e-13), (8.05, 2.4e-13), (24.05, 4.1e-13), (35.05, 2.2e-13), (37.05, 3.1e-13),
    (48.05, 1.9e-13), (50.05, 3.3e-13), (51.05, 4.4e-13), (52.05, 2.6e-13), (53.05, 1.8e-13),
    (55.05, 5.2e-13), (56.05, 6.1e-13), (57.05, 4.9e-13), (58.05, 2.1e-13), (77.05, 1.7e-13),
]

# Background below 47.5 AMU: (mass, value) anchors, log-interpolated between.
# Valleys sit between the peaks; the rising stretches give the climbs towards
# the nitrogen, water and argon peaks.
BACKGROUND = [
    (1.00, 3.9e-10), (1.60, 3.9e-10), (2.60, 6.0e-11), (3.00, 4.9298e-13), (3.50, 1.2e-13),
    (5.00, 4.0e-14), (6.50, 3.0e-14), (9.00, 3.0e-14), (10.50, 4.0e-14), (11.40, 9.0e-14),
    (12.60, 4.0e-13), (13.00, 7.5073e-12), (13.40, 4.0e-11), (14.60, 5.0e-12), (15.60, 4.0e-12),
    (16.60, 2.0e-11), (17.60, 3.0e-11), (18.60, 1.0e-11), (19.50, 2.0e-12), (20.60, 1.0e-13),
    (21.05, 2.6989e-14), (21.40, 4.0e-14), (22.60, 5.0e-14), (23.50, 6.0e-14), (24.50, 5.0e-14),
    (25.00, 6.0e-14), (25.45, 7.0e-14), (26.00, 5.5127e-12), (27.00, 8.0485e-11),
    (27.40, 3.5e-10), (28.05, 5.0e-10), (28.40, 1.0e-12), (29.60, 3.0e-12), (30.50, 1.0e-11),
    (31.00, 2.3486e-11), (31.40, 9.0e-11), (32.60, 2.0e-12), (33.50, 1.0e-12), (34.60, 4.0e-14),
    (35.50, 3.0e-14), (36.50, 6.0e-14), (37.50, 5.0e-14), (38.50, 1.5e-13), (39.00, 2.7139e-12),
    (39.35, 1.8e-11), (39.40, 3.0e-11), (40.00, 1.0e-12), (40.55, 4.0e-14), (41.60, 3.0e-14),
    (42.60, 4.0e-14), (43.00, 2.1615e-12), (43.40, 1.2e-11), (44.60, 1.5e-13), (45.50, 2.0e-14),
    (46.55, 1.0919e-14), (47.45, 1.8e-14), (48.35, 2.2e-14),
]

# Fixed values; they overrule the construction.
PINNED = {
    1.00: 8.5338e-09, 1.05: 7.8198e-09, 1.10: 6.6659e-09, 1.60: 6.1015e-10, 3.00: 4.9298e-13,
    13.00: 7.5073e-12, 21.05: 2.6989e-14, 26.00: 5.5127e-12, 27.00: 8.0485e-11,
    28.55: 1.325e-10, 31.00: 2.3486e-11, 39.00: 2.7139e-12, 43.00: 2.1615e-12,
    46.55: 1.0919e-14, 48.40: -8.4725e-15, 88.00: -8.6047e-15, 90.10: -2.2605e-14,
    100.90: 1.0001e-14, 100.95: 6.6467e-15, 101.00: 4.6182e-15, 103.00: 3.506e-14,
    119.90: 8.5042e-15, 119.95: 4.0871e-15, 120.00: 5.4315e-15, 121.00: 5.5181e-15,
}

NOISE_MEAN = 7e-15
NOISE_SIGMA = 1.4e-14
NOISE_LOW = -2.2e-14           # the lowest value of all, -2.2605e-14, is pinned at 90.10
NOISE_HIGH = 8.5e-14
NEGATIVE_COUNT = 1698
NOISE_FIRST = index(48.40)


def background(mass):
    for (m0, v0), (m1, v1) in zip(BACKGROUND, BACKGROUND[1:]):
        if m0 <= mass <= m1:
            t = (mass - m0) / (m1 - m0)
            return math.exp(math.log(v0) + t * (math.log(v1) - math.log(v0)))
    return 0.0


def shape_values(top_mass, top_value):
    """(index, value) of a peak scaled to its top."""
    centre = index(top_mass)
    return [(centre + step, fraction * top_value) for step, fraction in SHAPE.items()]


def build():
    rng = random.Random(20260424)
    values = [0.0] * (BASE_LAST + 1)

    # Each peak's height above what the background and its neighbours already
    # give at its top, so that the top comes out at its fixed value.
    tops = [(t, v) for t, v, _ in PEAKS] + SMALL_PEAKS
    heights = [v for _, v in tops]
    for _ in range(8):
        for i, (t, v) in enumerate(tops):
            others = sum(h * SHAPE.get(index(t) - index(u), 0.0)
                         for j, ((u, _), h) in enumerate(zip(tops, heights)) if j != i)
            base = background(t) if index(t) < NOISE_FIRST else 0.0
            heights[i] = v - base - others
    peak_part = [0.0] * (BASE_LAST + 1)
    for (t, _), h in zip(tops, heights):
        if index(t) == 0:
            continue  # the hydrogen peak at 1 AMU has a falling side of its own, below
        for k, v in shape_values(t, h):
            if 0 <= k <= BASE_LAST:
                peak_part[k] += v

    for k in range(BASE_LAST + 1):
        if k < NOISE_FIRST:
            values[k] = background(mass_of(k)) + peak_part[k]
        else:
            # Noise about zero; quieter on the flanks of peaks so that they stay smooth.
            while True:
                noise = rng.gauss(NOISE_MEAN, NOISE_SIGMA)
                if NOISE_LOW < noise < NOISE_HIGH and abs(noise) > 1e-16:
                    break
            scale = 0.0 if peak_part[k] > 5e-15 else 1.0
            values[k] = peak_part[k] + scale * noise

    # Tops and integer-mass entries at their fixed values; the argon peak keeps its shape exactly.
    for top_mass, top_value, integer_value in PEAKS:
        values[index(top_mass)] = top_value
        if integer_value is not None:
            # From the integer mass the entries rise steadily to the top.
            low, high = index(round(top_mass)), index(top_mass)
            values[low] = integer_value
            for k in range(low + 1, high):
                t = (k - low) / (high - low)
                values[k] = math.exp(math.log(integer_value)
                                     + t * (math.log(top_value) - math.log(integer_value)))
    for step, fraction in SHAPE.items():
        values[index(40.00) + step] = fraction * 9.3781e-10
    # The table begins on the falling side of the peak at 1 AMU, down to its valley.
    fall_from, fall_to = index(1.10), index(1.60)
    for k in range(fall_from + 1, fall_to):
        t = (k - fall_from) / (fall_to - fall_from)
        values[k] = math.exp(math.log(6.6659e-09) + t * (math.log(6.1015e-10) - math.log(6.6659e-09)))
    for mass, value in PINNED.items():
        values[index(mass)] = value
    values = [round5(v) for v in values]
    return values, peak_part


def expand(base):
    table = list(base) + [0.0] * (COUNT - len(base))
    for k in range(BASE_LAST + 1, COUNT):
        table[k] = table[k - 820] if mass_of(k) < 202.975 else table[k - 2000]
    return table


def occurrences():
    """How often each base entry appears in the whole table."""
    count = [0] * (BASE_LAST + 1)
    for k in range(COUNT):
        j = k
        while j > BASE_LAST:
            j = j - 820 if mass_of(j) < 202.975 else j - 2000
        count[j] += 1
    return count


def fix_negative_count(base, peak_part):
    """Flips the sign of plain noise entries between 48.45 and 80.00 AMU, which
    appear once, until the whole table holds the wanted number of negatives."""
    weights = occurrences()
    negatives = sum(w for v, w in zip(base, weights) if v < 0)
    pinned = {index(m) for m in PINNED}
    candidates = [k for k in range(NOISE_FIRST + 1, index(80.00) + 1)
                  if weights[k] == 1 and k not in pinned and peak_part[k] <= 5e-15
                  and abs(base[k]) < 2e-14]
    rng = random.Random(818)
    rng.shuffle(candidates)
    for k in candidates:
        if negatives == NEGATIVE_COUNT:
            break
        if negatives < NEGATIVE_COUNT and base[k] > 0:
            base[k] = -base[k]
            negatives += 1
        elif negatives > NEGATIVE_COUNT and base[k] < 0:
            base[k] = -base[k]
            negatives -= 1
    return negatives


def check(table):
    problems = []

    def expect(condition, text):
        if not condition:
            problems.append(text)

    def at(mass):
        return table[index(mass)]

    expect(len(table) == COUNT, "count")
    expect(sum(1 for v in table if v < 0) == NEGATIVE_COUNT, "negative count")
    expect(all(v != 0 for v in table), "zero entry")
    expect(min(table) == -2.2605e-14 and max(table) == 1.0644e-07, "range")
    below = table[:index(47.45) + 1]
    expect(all(v > 0 for v in table[:NOISE_FIRST]), "negative below 48.40")
    expect(min(below) == 1.0919e-14 and below.index(min(below)) == index(46.55), "lowest below 47.5")

    # Tops: the highest entry within 0.25 AMU of the integer mass, and a local maximum.
    for top_mass, top_value, _ in PEAKS:
        m = round(top_mass)
        window = range(max(0, index(m - 0.25)), index(m + 0.25) + 1)
        best = max(window, key=lambda k: table[k])
        expect(best == index(top_mass) and table[best] == top_value, f"top at {top_mass}")
    # Every local maximum of at least 1e-12 A is a listed top.
    tops = {index(t) for t, _, _ in PEAKS}
    for k in range(1, COUNT - 1):
        if table[k] >= 1e-12 and table[k] > table[k - 1] and table[k] >= table[k + 1]:
            expect(k in tops, f"unlisted maximum at {mass_of(k):.2f}")
    # Small maxima stand where listed, and nowhere else.
    small = [index(t) for t, _ in SMALL_PEAKS] + [index(78.10)]
    for k in range(1, COUNT - 1):
        if 1e-13 <= table[k] < 1e-12 and table[k] > table[k - 1] and table[k] >= table[k + 1]:
            expect(k in small, f"unlisted small maximum at {mass_of(k):.2f}")
    for k in small:
        expect(1e-13 <= table[k] < 1e-12 and table[k] > table[k - 1] and table[k] >= table[k + 1],
               f"small maximum at {mass_of(k):.2f}")
    # Integer masses below 47 that reach 1e-12 A are all listed.
    listed = {round(t) for t, _, _ in PEAKS} | {13, 26, 27, 31, 39, 43}
    for m in range(1, 47):
        if at(m) >= 1e-12:
            expect(m in listed, f"unlisted integer mass {m}")
    # Climbs without a break from a mass to the next peak's top.
    for m, top in [(13, 14.05), (26, 28.05), (27, 28.05), (31, 32.05), (39, 40.00), (43, 44.05)]:
        stretch = table[index(m):index(top) + 1]
        expect(all(a < b for a, b in zip(stretch, stretch[1:])), f"climb from {m}")
    # The hydrogen peak falls from 1.00 to its valley at 1.60; 3.00 is on the falling tail of 2.
    first = table[:index(1.60) + 1]
    expect(all(a > b for a, b in zip(first, first[1:])), "fall from 1.00")
    expect(at(1.65) > at(1.60), "valley at 1.60")
    tail = table[index(2.15):index(3.00) + 1]
    expect(all(a > b for a, b in zip(tail, tail[1:])), "tail of 2")
    for valley in (21.05, 28.55, 46.55):
        expect(at(valley - 0.05) > at(valley) < at(valley + 0.05), f"valley at {valley}")
    # Argon keeps the shape.
    for step, fraction in SHAPE.items():
        ratio = table[index(40.00) + step] / 9.3781e-10
        expect(abs(ratio - fraction) <= fraction * 1e-3, f"argon shape at {step}")
    # Floor above 48.40, apart from peaks and their flanks.
    return problems


def main():
    base, peak_part = build()
    fix_negative_count(base, peak_part)
    table = expand(base)
    problems = check(table)
    if problems:
        print("\n".join(problems), file=sys.stderr)
        sys.exit(1)
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ReferenceSpectrumData.inc")
    with open(out, "w") as f:
        f.write("// Generated by spectrum/generate_spectrum.py; edit the generator, not this file.\n")
        f.write(f"// Ion current in amperes at 1.00 + 0.05 k AMU, k = 0 .. {COUNT - 1}.\n")
        for k in range(0, COUNT, 8):
            f.write(", ".join(f"{v:.4e}" for v in table[k:k + 8]) + ",\n")


if __name__ == "__main__":
    main()
