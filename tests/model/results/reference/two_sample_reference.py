#!/usr/bin/python3
"""Reference p-values for the two-sample fixture table.

Reads two_sample_cases.txt beside this script and writes
two_sample_reference.txt: one line per case with the Welch t statistic and
p-value, the F-test p-value, the Mann-Whitney U and exact two-sided p-value,
the one-sided exact Mann-Whitney p-value of the shifted sample, the one-sided
Welch p-value of the shifted sample, and the Kolmogorov-Smirnov D and p.

The values are taken as single-precision numbers (the program reads samples
as floats), then computed in double precision by scipy. The Kolmogorov-
Smirnov p-value is the usual truncated alternating series at the Stephens
corrected lambda; scipy gives D.

Run with Debian's python3 (package python3-scipy):
    /usr/bin/python3 two_sample_reference.py
"""

import math
import pathlib

import numpy as np
from scipy import stats

HERE = pathlib.Path(__file__).resolve().parent


def as_float32(text):
    return [float(np.float32(v)) for v in text.split()]


def ks_series(lam):
    a2 = -2.0 * lam * lam
    fac = 2.0
    total = 0.0
    previous = 0.0
    for j in range(1, 101):
        term = fac * math.exp(a2 * j * j)
        total += term
        if abs(term) <= 0.001 * previous or abs(term) <= 1e-8 * total:
            return total
        fac = -fac
        previous = abs(term)
    return 1.0


def f_test(x, y):
    v1 = np.var(x, ddof=1)
    v2 = np.var(y, ddof=1)
    if v1 > v2:
        f, df1, df2 = v1 / v2, len(x) - 1, len(y) - 1
    else:
        f, df1, df2 = v2 / v1, len(y) - 1, len(x) - 1
    p = 2.0 * stats.f.sf(f, df1, df2)
    return 2.0 - p if p > 1.0 else p


def main():
    lines = ["# name welch_t welch_p f_p mw_u mw_p param_mw_p param_t_p ks_d ks_p"]
    for raw in (HERE / "two_sample_cases.txt").read_text().splitlines():
        if not raw.strip() or raw.startswith("#"):
            continue
        name, factor_text, first_text, second_text = raw.split(";")
        factor = float(np.float32(factor_text))
        x = np.array(as_float32(first_text))
        y = np.array(as_float32(second_text))
        shifted = y - math.log(factor)

        welch = stats.ttest_ind(x, y, equal_var=False)
        f_p = f_test(x, y)

        u1 = stats.mannwhitneyu(x, y, alternative="two-sided", method="exact").statistic
        u = min(u1, len(x) * len(y) - u1)
        mw_p = stats.mannwhitneyu(x, y, alternative="two-sided", method="exact").pvalue
        # U of sample 1 small when sample 2 lies above it: "less" asks for
        # P(U1 <= u1); a factor at or below 1 asks the other way round.
        side = "less" if factor > 1.0 else "greater"
        param_mw_p = stats.mannwhitneyu(x, shifted, alternative=side, method="exact").pvalue
        param_t_p = stats.ttest_ind(x, shifted, equal_var=False, alternative=side).pvalue

        ks_d = stats.ks_2samp(x, y).statistic
        m, n = len(x), len(y)
        en = math.sqrt(m * n / (m + n))
        ks_p = ks_series((en + 0.12 + 0.11 / en) * ks_d)

        values = [welch.statistic, welch.pvalue, f_p, u, mw_p, param_mw_p, param_t_p, ks_d, ks_p]
        lines.append(name + " " + " ".join("%.17g" % v for v in values))
    (HERE / "two_sample_reference.txt").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
