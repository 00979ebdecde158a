#!/usr/bin/env python3
"""The tables and constants of the engine's maths (source/engine/Maths*.cpp) that
follow from a definition, worked out with 1600-bit arithmetic (python3-mpmath) and
rounded to nearest. They all live in source/engine/MathsTables.h.

  maths-tables.py --header        prints source/engine/MathsTables.h
  maths-tables.py --check         checks that the header is what --header prints

The polynomial coefficients, the float logarithm's reciprocal table, the tail of
log10 (2) and the parts of pi / 2 of the reductions are fixed data (see the comments
at their definitions), as are the points of the tangent table and the sine and
cosine table's odd low parts below.
"""
import os
import struct
import sys

import mpmath

mpmath.mp.prec = 1600

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
TABLES_H = os.path.join(ROOT, "source/engine/MathsTables.h")

# Fixed data: the sine and cosine table's low parts that are not the nearest double
# to the rest (by one or two units, all below 2^-55); the results are made with these.
# Keyed by the index into the table of sin (i/128), its rest, cos (i/128), its rest.
SIN_COS_LOW_PARTS = {
    9: "-0x1.2ab639a9f0777p-63", 41: "-0x1.921915299468cp-58", 93: "-0x1.32c5c8b81c940p-66",
    107: "0x1.e3a0d3e03b1d5p-57", 109: "-0x1.9883b57d6cdebp-58", 133: "-0x1.9b8c29dfd8ec8p-56",
    137: "-0x1.9fb0a0c93e2b5p-56", 145: "0x1.46076fe0dcff5p-56", 161: "0x1.03d5504878398p-63",
    179: "-0x1.660aec7ef636cp-58", 283: "0x1.8ff7947027a16p-58", 301: "-0x1.f190c70cbb5ffp-58",
    303: "-0x1.b83d607cd5070p-63", 319: "0x1.95e25736c0358p-60", 341: "-0x1.97653a7d2f07bp-56",
    361: "0x1.0da05738cc59ap-61", 377: "0x1.c843b4d0fb198p-58", 429: "0x1.ad1197ccd0393p-59",
}

# Fixed data: the tangent table's points, each near i/256 for i = 16 to 201 and
# chosen so that its tangent and cotangent lie unusually close to doubles.
TAN_POINTS = [
    "0x1.000001e519d60p-4", "0x1.100001b1a7010p-4", "0x1.200002505e350p-4", "0x1.2fffffcdc4252p-4",
    "0x1.3ffffe3ff849fp-4", "0x1.4ffffedc9590fp-4", "0x1.6000000ee83f7p-4", "0x1.6ffffeb05ea41p-4",
    "0x1.7ffffdc0515f7p-4", "0x1.8ffffe384d7abp-4", "0x1.9ffffe4832347p-4", "0x1.b0000274540e3p-4",
    "0x1.bfffffebf2e9bp-4", "0x1.d000023529045p-4", "0x1.dffffd872a829p-4", "0x1.effffff323b84p-4",
    "0x1.000000ce79195p-3", "0x1.07fffee40e918p-3", "0x1.100000cc091fdp-3", "0x1.180000d9936a1p-3",
    "0x1.1ffffed5f3188p-3", "0x1.2800005f06a51p-3", "0x1.2fffffe3d339ep-3", "0x1.37fffed888d6fp-3",
    "0x1.4000002ca050dp-3", "0x1.47ffff2531f5cp-3", "0x1.5000013774992p-3", "0x1.57fffedddcb2dp-3",
    "0x1.5fffff41949a0p-3", "0x1.67ffff834d3a1p-3", "0x1.6fffffd9106eap-3", "0x1.780000f649a4fp-3",
    "0x1.7ffffef06bbd8p-3", "0x1.88000021c6334p-3", "0x1.8fffff38d0756p-3", "0x1.98000104efca1p-3",
    "0x1.a000009417b30p-3", "0x1.a7fffeb1c23ecp-3", "0x1.afffffb171c13p-3", "0x1.b80000aba44bep-3",
    "0x1.c0000113d2a3ep-3", "0x1.c7ffff49e00cep-3", "0x1.d000005f611abp-3", "0x1.d800014764cebp-3",
    "0x1.e000014bcea76p-3", "0x1.e7ffffd7995bdp-3", "0x1.f00000cc35436p-3", "0x1.f800001d1da33p-3",
    "0x1.00000060c13b2p-2", "0x1.0400003885492p-2", "0x1.08000052f5a13p-2", "0x1.0c00002ba1af5p-2",
    "0x1.0fffff76642c1p-2", "0x1.14000033602f0p-2", "0x1.17ffffefd1a13p-2", "0x1.1bffff718365dp-2",
    "0x1.1ffffff001e00p-2", "0x1.23ffffe425a6ap-2", "0x1.28000059ec1dbp-2", "0x1.2c000000dd081p-2",
    "0x1.2fffffc1dcd2bp-2", "0x1.33ffff6c0d4a0p-2", "0x1.3800006b16793p-2", "0x1.3c00007358fa3p-2",
    "0x1.3fffffc3b18cfp-2", "0x1.44000000dd2a8p-2", "0x1.47ffffbb43713p-2", "0x1.4bffffb113bf4p-2",
    "0x1.4fffff7f087c9p-2", "0x1.54000088b3814p-2", "0x1.57ffff7d55966p-2", "0x1.5c00008bf2490p-2",
    "0x1.6000009fa853fp-2", "0x1.6400007595fcap-2", "0x1.68000031687dap-2", "0x1.6bffff5c8cfe2p-2",
    "0x1.6fffff81df231p-2", "0x1.73ffffa71385ep-2", "0x1.78000024a9c2bp-2", "0x1.7c00002eb62b8p-2",
    "0x1.80000054a52d1p-2", "0x1.83ffff93a00a3p-2", "0x1.87ffffbdc91c1p-2", "0x1.8bffff6d215e6p-2",
    "0x1.9000002f734efp-2", "0x1.9400004eef8b4p-2", "0x1.98000041ec76ap-2", "0x1.9c00008044e47p-2",
    "0x1.a000001f8235bp-2", "0x1.a3ffffb8c6f08p-2", "0x1.a7ffffb3d63e1p-2", "0x1.abffff5f45c48p-2",
    "0x1.b00000508b34cp-2", "0x1.b40000a84710cp-2", "0x1.b7ffff692e9d8p-2", "0x1.bc0000280f14dp-2",
    "0x1.c0000001121d1p-2", "0x1.c3ffffef662aap-2", "0x1.c800009845818p-2", "0x1.cbffffb0493bfp-2",
    "0x1.cfffffd52961fp-2", "0x1.d3ffffe2319a4p-2", "0x1.d7ffffa4de596p-2", "0x1.dbffffe729a69p-2",
    "0x1.e000009d66802p-2", "0x1.e3ffffb211657p-2", "0x1.e80000a3f068ap-2", "0x1.ec00001adb060p-2",
    "0x1.effffff5c0d01p-2", "0x1.f3ffff93d5fccp-2", "0x1.f7ffffa0dd18fp-2", "0x1.fbffffd3a9f1ap-2",
    "0x1.ffffffc481400p-2", "0x1.01fffff53786cp-1", "0x1.03ffffee301b7p-1", "0x1.06000006e36bfp-1",
    "0x1.07ffffd60aa43p-1", "0x1.0a000037762e8p-1", "0x1.0bfffff1c6921p-1", "0x1.0dfffff07154bp-1",
    "0x1.1000002fcdda4p-1", "0x1.1200001ce1140p-1", "0x1.1400004d0f355p-1", "0x1.1600000fb0c8ap-1",
    "0x1.18000026f10b3p-1", "0x1.19ffffd0978f8p-1", "0x1.1bffffd94840bp-1", "0x1.1dffffbda1ea1p-1",
    "0x1.1fffffc989533p-1", "0x1.22000012b8d26p-1", "0x1.2400004f4d6afp-1", "0x1.25ffffcc07bdap-1",
    "0x1.28000042d9639p-1", "0x1.2a00003be29a0p-1", "0x1.2bffffaa91f12p-1", "0x1.2dffffe884891p-1",
    "0x1.2fffffe87152bp-1", "0x1.31fffffc1a721p-1", "0x1.33fffff70a372p-1", "0x1.360000436e836p-1",
    "0x1.37ffffcbe9641p-1", "0x1.39fffffb6d6cap-1", "0x1.3c00004934fecp-1", "0x1.3e00003f5cf7fp-1",
    "0x1.4000005280ad9p-1", "0x1.42000049efb65p-1", "0x1.440000035ccb6p-1", "0x1.4600003346717p-1",
    "0x1.4800003002575p-1", "0x1.4a000055bf381p-1", "0x1.4c00004ce10e3p-1", "0x1.4e000016c60e1p-1",
    "0x1.4ffffff966f0ap-1", "0x1.520000076e6ebp-1", "0x1.5400003d12d3bp-1", "0x1.55ffffce7fa8dp-1",
    "0x1.580000331b46ap-1", "0x1.59ffffc14848ep-1", "0x1.5bffffb7cd395p-1", "0x1.5e000000dcc40p-1",
    "0x1.6000002efd2fcp-1", "0x1.61ffffeb8088ap-1", "0x1.6400000f3ca06p-1", "0x1.65ffffe9ec2f4p-1",
    "0x1.6800003d43966p-1", "0x1.69ffffab67783p-1", "0x1.6bffffcb65f89p-1", "0x1.6dffffc5609a9p-1",
    "0x1.6fffffc4eef86p-1", "0x1.72000004d98b3p-1", "0x1.73ffffc155075p-1", "0x1.760000498c203p-1",
    "0x1.77fffff1e5636p-1", "0x1.7a0000226d45ap-1", "0x1.7c0000250a5aap-1", "0x1.7e0000482f82ep-1",
    "0x1.800000205003ep-1", "0x1.81ffffbf99411p-1", "0x1.840000248e3a3p-1", "0x1.860000145c157p-1",
    "0x1.88000022631b9p-1", "0x1.8a000045f7828p-1", "0x1.8bfffffc686cfp-1", "0x1.8dffffd8644c6p-1",
    "0x1.8fffffe4e7937p-1", "0x1.920000435251fp-1",
]


def double_bits(value):
    return struct.unpack("<Q", struct.pack("<d", float(value)))[0]


def as_double(bits):
    return struct.unpack("<d", struct.pack("<Q", bits))[0]


def as_float(bits):
    return struct.unpack("<f", struct.pack("<I", bits))[0]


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


def float_literal(value):
    """A float as a hex literal that C++ reads back exactly."""
    mantissa, exponent = float(value).hex().split("p")
    return "%sp%sf" % (mantissa.rstrip("0").rstrip("."), exponent)


def scalar_constants():
    """(comment, type, name, value) of the single constants."""
    # log10 (2) cut so that k * it is exact for the exponents of a float
    log10of2_head = as_float(float_bits(nearest_float(mpmath.log10(2))) & ~0x1f)
    ln2_over_128 = mpmath.log(2) / 128
    head = float.fromhex("%.13sp-8" % float(ln2_over_128).hex())  # cut to 36 bits after the point
    half_pi = float(mpmath.pi / 2)
    return [
        ("log2 (e)", "double", "log2e", float(1 / mpmath.log(2)).hex()),
        ("log2 (10)", "double", "log2of10", float(mpmath.log(10) / mpmath.log(2)).hex()),
        ("ln 2", "double", "ln2", float(mpmath.log(2)).hex()),
        ("1 / ln 10", "float", "inverseLn10", float_literal(nearest_float(1 / mpmath.log(10)))),
        ("log10 (2) cut to 19 bits", "float", "log10of2Head", float_literal(log10of2_head)),
        ("-ln 2 / 128 cut to 36 bits after the point", "double", "expNegLn2HiN", (-head).hex()),
        ("the rest of -ln 2 / 128", "double", "expNegLn2LoN", float(-(ln2_over_128 - mpmath.mpf(head))).hex()),
        ("pi / 2", "double", "halfPiHi", half_pi.hex()),
        ("the rest of pi / 2", "double", "halfPiLo", float(mpmath.pi / 2 - mpmath.mpf(half_pi)).hex()),
        ("2 / pi", "double", "twoOverPi", float(2 / mpmath.pi).hex()),
        ("ln 2", "detail::DoubleDouble", "ln2DoubleDouble", "{ %s, %s }" % double_double(mpmath.log(2))),
        ("1 / ln 10", "detail::DoubleDouble", "inverseLn10DoubleDouble", "{ %s, %s }" % double_double(1 / mpmath.log(10))),
    ]


def two_over_pi_chunks():
    """2 / pi in 24-bit chunks, the first just below the binary point."""
    two_over_pi = 2 / mpmath.pi
    return ["%d.0" % (int(mpmath.floor(two_over_pi * mpmath.mpf(2) ** (24 * (j + 1)))) % (1 << 24)) for j in range(48)]


def inverse_factorials():
    """1 / n! as double-double pairs (nearest double, then the nearest double to the rest)."""
    return ["{ %s, %s }" % double_double(1 / mpmath.factorial(n)) for n in range(11)]


def double_double(value):
    hi = float(value)
    return hi.hex(), float(value - mpmath.mpf(hi)).hex()


def exp_table():
    """2^(i/128) as the nearest double H less i << 45, after the nearest double to
    (2^(i/128) - H) / H."""
    rows = []
    for i in range(128):
        v = mpmath.power(2, mpmath.mpf(i) / 128)
        h = float(v)
        rows.append((double_bits((v - mpmath.mpf(h)) / h), double_bits(h) - (i << 45)))
    return rows


def sin_cos_table():
    values = []
    for i in range(110):
        for f in (mpmath.sin, mpmath.cos):
            values.extend(double_double(f(mpmath.mpf(i) / 128)))
    for index, low in SIN_COS_LOW_PARTS.items():
        values[index] = low
    return values


def tan_table():
    rows = []
    for x in TAN_POINTS:
        t = mpmath.tan(mpmath.mpf(float.fromhex(x)))
        rows.append((x, float(t).hex(), float(1 / t).hex()))
    return rows


def table_lines(items, per_line):
    return ["    " + " ".join(items[j:j + per_line]) for j in range(0, len(items), per_line)]


def header():
    lines = ["// Generated by scripts/maths-tables.py --header: do not edit.",
             "// The tables and constants of the engine's maths that follow from a definition.",
             "",
             "#pragma once",
             "",
             "#include \"DoubleDouble.h\"",
             "",
             "#include <cstdint>",
             "",
             "namespace ondrel::maths::tables",
             "{",
             "",
             "// clang-format off",
             ""]
    for comment, type_name, name, value in scalar_constants():
        initialiser = value if value.startswith("{") else "= " + value
        lines.append("constexpr %s %s %s; // %s" % (type_name, name, initialiser, comment))
    lines += ["",
              "/** 2^(i/32) rounded to nearest: the bits less i << 47, so that adding k << 47",
              "    for any integer k gives the bits of 2^(k/32). For the float exponentials. */",
              "constexpr std::uint64_t floatExp2[32] {"]
    lines += table_lines(["0x%016x," % v for v in exp2_table(5)], 4)
    lines += ["};",
              "",
              "/** 2 / pi in 24-bit digits, the first just below the binary point. */",
              "constexpr double twoOverPiChunks[48] {"]
    lines += table_lines(["%s," % v for v in two_over_pi_chunks()], 8)
    lines += ["};",
              "",
              "/** 1 / n! for n = 0 to 10: the nearest double and the nearest double to the rest. */",
              "constexpr detail::DoubleDouble inverseFactorials[11] {"]
    lines += table_lines(["%s," % v for v in inverse_factorials()], 1)
    lines += ["};",
              "",
              "/** 2^(i/128) ~= H (1 + T): the bits of T, then the bits of H less i << 45, so",
              "    that adding k << 45 for any integer k gives the bits of 2^(k/128)'s H. */",
              "constexpr std::uint64_t exp[256] {"]
    lines += table_lines(["0x%016x, 0x%016x," % row for row in exp_table()], 2)
    lines += ["};",
              "",
              "/** sin (i/128), its rest, cos (i/128), its rest, for i = 0 to 109. */",
              "constexpr double sinCos[440] {"]
    lines += table_lines(["%s," % v for v in sin_cos_table()], 4)
    lines += ["};",
              "",
              "struct TanEntry",
              "{",
              "    double x, tanX, cotX;",
              "};",
              "",
              "/** Points x near i/256 for i = 16 to 201, with tan (x) and cot (x). */",
              "constexpr TanEntry tan[186] {"]
    for entry in tan_table():
        lines.append("    { %s, %s, %s }," % entry)
    lines += ["};", "", "// clang-format on", "", "} // namespace ondrel::maths::tables", ""]
    return "\n".join(lines)


def main():
    if sys.argv[1:] == ["--header"]:
        sys.stdout.write(header())
        return

    if sys.argv[1:] == ["--check"]:
        if open(TABLES_H).read() != header():
            print("maths-tables.py: %s differs from what --header prints" % TABLES_H)
            sys.exit(1)
        return

    sys.stderr.write(__doc__)
    sys.exit(2)


if __name__ == "__main__":
    main()
