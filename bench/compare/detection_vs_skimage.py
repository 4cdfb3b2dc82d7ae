#!/usr/bin/python3
"""Side-by-side: our spot detector against a plain scikit-image pipeline.

Writes the generated gels of the detection benchmark with
build/bench/bench/detection_gels (built by tools/bench), then runs
scikit-image on each prepared gel -- peak_local_max for the seeds, watershed
for the regions, regionprops for their areas -- and prints for both the
recall and precision of the active spots against the truth (a match within
2 pixels; true spots above 10 x the noise count towards recall) and the
time ratio. Needs Debian's python3-skimage (not a CI dependency):
    apt-get install python3-skimage
Usage: bench/compare/detection_vs_skimage.py [SIZE ...]  (1, 7, 28 MP)
"""

import csv
import pathlib
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy import ndimage
from skimage.feature import peak_local_max
from skimage.measure import regionprops
from skimage.segmentation import watershed

TOP = pathlib.Path(__file__).resolve().parents[2]
EXPORTER = TOP / "build" / "bench" / "bench" / "detection_gels"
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


def skimage_detect(image):
    """Seeds above their local background, watershed regions, regions of a spot's size."""
    # The local background as ours: the minimum over 31 x 31 pixels.
    contrast = image - ndimage.minimum_filter(image, size=31)
    # The noise of the prepared image from neighbour differences (MAD), at
    # least 5 / 0.9539 as ours: the median filter leaves many equal
    # neighbours.
    noise = max(np.median(np.abs(np.diff(image, axis=1))), 5.0) / 0.9539
    peaks = peak_local_max(image, min_distance=4, exclude_border=15)
    peaks = peaks[contrast[peaks[:, 0], peaks[:, 1]] > 10 * noise]
    markers = np.zeros(image.shape, dtype=np.int32)
    markers[peaks[:, 0], peaks[:, 1]] = np.arange(1, len(peaks) + 1)
    labels = watershed(-image, markers, mask=contrast > 3 * noise)
    keep = []
    for region in regionprops(labels):
        if region.area >= 50:  # radius 4 and more, as our default limit
            r, c = peaks[region.label - 1]
            keep.append((float(c), float(r)))
    return keep


def main():
    sizes = sys.argv[1:] or ["1", "7", "28"]
    if not EXPORTER.exists():
        sys.exit(f"{EXPORTER} is missing: run tools/bench first")
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([str(EXPORTER), folder, *sizes], check=True)
        print(f"{'gel':<10}{'ours ms':>10}{'recall':>8}{'prec.':>8}{'skimage ms':>12}{'recall':>8}{'prec.':>8}"
              f"{'time ratio':>12}")
        for size in sizes:
            stem = pathlib.Path(folder) / f"gel-{size}mp"
            image = read_pgm(stem.with_suffix(".pgm"))
            truth = read_points(f"{stem}-truth.csv")
            ours = [(float(r["x"]), float(r["y"])) for r in read_points(f"{stem}-ours.csv")]
            ours_ms = float(pathlib.Path(f"{stem}-ours-ms.txt").read_text())
            start = time.perf_counter()
            theirs = skimage_detect(image)
            their_ms = (time.perf_counter() - start) * 1000
            our_recall, our_precision = match(ours, truth, 10 * NOISE)
            their_recall, their_precision = match(theirs, truth, 10 * NOISE)
            print(f"{image.shape[1]}x{image.shape[0]:<5}{ours_ms:>9.0f}{our_recall:>8.3f}{our_precision:>8.3f}"
                  f"{their_ms:>12.0f}{their_recall:>8.3f}{their_precision:>8.3f}{their_ms / ours_ms:>12.1f}")


if __name__ == "__main__":
    main()
