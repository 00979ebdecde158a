#!/usr/bin/env python3
"""Prints the tables and constants of source/engine/Maths.cpp that follow from a
definition, worked out with 1600-bit arithmetic (python3-mpmath) and rounded to
nearest; `--check FILE` compares them with the ones in FILE instead.

The polynomial coefficients, the logarithm's reciprocal table and the tail of
log10 (2) are not here: they are fixed data (see the comments at their definitions).
"""
import re
import struct
import sys

import mpmath

mpmath.mp.prec = 1600


def double_bits(value):
    return struct.unpack("<Q", struct.pack("<d", float(value)))[0]


def as_double(bits):
    return struct.unpack("<d", struct.pack("<Q", bits))[0]


def float_bits(value):
    return struct.unpack("<I", struct.pack("<f", value))[0]


def nearest_float(value):
    """value rounded once to binary32 (through an exact binary64 when possible)."""
    d = float(value)  # mpmath rounds to nearest binary64
    f = struct.unpack("<f", struct.pack("<f", d))[0]
    # a binary64 tie would round twice; widen the check
    candidates = [f, float(mpmath.mpf(f) * (1 + mpmath.mpf(2) ** -23)), float(mpmath.mpf(f) * (1 - mpmath.mpf(2) ** -23))]
    best = min(candidates, key=lambda c: abs(mpmath.mpf(struct.unpack("<f", struct.pack("<f", c))[0]) - value))
    return struct.unpack("<f", struct.pack("<f", best))[0]


def exp2_table(bits_per_entry):
    n = 1 << bits_per_entry
    return [double_bits(mpmath.power(2, mpmath.mpf(i) / n)) - (i << (52 - bits_per_entry)) for i in range(n)]


def constants():
    out = {}
    out["exp2Table32"] = ["0x%016x" % v for v in exp2_table(5)]
    out["log2e"] = float(1 / mpmath.log(2)).hex()
    out["log2of10"] = float(mpmath.log(10) / mpmath.log(2)).hex()
    out["ln2"] = float(mpmath.log(2)).hex()
    # log10 (2) split: a head with trailing zeros (so k * head is exact) and a tail
    log10of2 = mpmath.log10(2)
    head = float_bits(nearest_float(log10of2)) & ~0x1f
    out["log10of2Head"] = "0x%08x" % head
    # 2 / pi in 24-bit chunks, the first just below the binary point
    two_over_pi = 2 / mpmath.pi
    out["twoOverPiChunks"] = ["0x%06x" % (int(mpmath.floor(two_over_pi * mpmath.mpf(2) ** (24 * (j + 1)))) % (1 << 24))
                              for j in range(50)]
    # 1 / n! as double-double pairs (nearest double, then the nearest double to the rest)
    pairs = []
    for n in range(29):
        v = 1 / mpmath.factorial(n)
        hi = float(v)
        pairs.append("{ %s, %s }" % (hi.hex(), float(v - mpmath.mpf(hi)).hex()))
    out["inverseFactorials"] = pairs
    out["inverseLn10"] = "0x%08x" % float_bits(nearest_float(1 / mpmath.log(10)))
    return out


def main():
    values = constants()

    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        text = open(sys.argv[2]).read().lower()
        missing = [name for name, v in values.items()
                   for item in (v if isinstance(v, list) else [v]) if item.lower() not in text]
        for name in missing:
            print("differs:", name)
        sys.exit(1 if missing else 0)

    for name, v in values.items():
        print(name, "=", ", ".join(v) if isinstance(v, list) else v)


if __name__ == "__main__":
    main()
