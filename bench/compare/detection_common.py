"""What the side-by-side detection scripts share: the generated gels of the
detection benchmark (written by build/bench/bench/detection_gels, built by
tools/bench), their truth, our spots and times, and the matching of found
spots with the truth (a match within 2 pixels; true spots above 10 x the
noise count towards recall). TESSARUNE_DETECTION_GELS names another
exporter, for example one built from an older commit, so that before and
after can be compared in one run."""

import csv
import os
import pathlib
import subprocess
import sys

import numpy as np

TOP = pathlib.Path(__file__).resolve().parents[2]
EXPORTER = pathlib.Path(
    os.environ.get("TESSARUNE_DETECTION_GELS") or TOP / "build" / "bench" / "bench" / "detection_gels")
NOISE = 20.0
MATCH_DISTANCE = 2.0


def read_pgm(path):
    data = path.read_bytes()
    # Header: P5, width, height, maxval, each followed by white space.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    width, height = int(fields[1]), int(fields[2])
    pixels = np.frombuffer(data, dtype=">u2", count=width * height, offset=pos + 1)
    return pixels.reshape(height, width).astype(np.float64)


def read_points(path):
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    return rows


def match(found, truth, min_amplitude):
    """Greedy matching by distance; returns recall and precision."""
    pairs = []
    fx = np.array([p[0] for p in found]) if found else np.zeros(0)
    fy = np.array([p[1] for p in found]) if found else np.zeros(0)
    for t, row in enumerate(truth):
        if len(fx) == 0:
            break
        d = np.hypot(fx - float(row["x"]), fy - float(row["y"]))
        for s in np.nonzero(d <= MATCH_DISTANCE)[0]:
            pairs.append((d[s], t, int(s)))
    pairs.sort()
    used_t, used_s = set(), set()
    strong = faint = 0
    for _, t, s in pairs:
        if t in used_t or s in used_s:
            continue
        used_t.add(t)
        used_s.add(s)
        if float(truth[t]["amplitude"]) >= min_amplitude:
            strong += 1
        else:
            faint += 1
    truths = sum(1 for row in truth if float(row["amplitude"]) >= min_amplitude)
    counted = len(found) - faint
    return strong / max(truths, 1), strong / max(counted, 1)


def export_gels(folder, sizes):
    """Writes the gels of the sizes (1, 7, 28 MP) with their truth and our spots."""
    if not EXPORTER.exists():
        sys.exit(f"{EXPORTER} is missing: run tools/bench first")
    subprocess.run([str(EXPORTER), str(folder), *sizes], check=True)


def load_gel(folder, size):
    """The prepared gel, its truth, our active spots and our milliseconds."""
    stem = pathlib.Path(folder) / f"gel-{size}mp"
    image = read_pgm(stem.with_suffix(".pgm"))
    truth = read_points(f"{stem}-truth.csv")
    ours = [(float(r["x"]), float(r["y"])) for r in read_points(f"{stem}-ours.csv")]
    ours_ms = float(pathlib.Path(f"{stem}-ours-ms.txt").read_text())
    return image, truth, ours, ours_ms
