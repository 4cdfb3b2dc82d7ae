#!/usr/bin/python3
"""Side-by-side: our spot detector against a plain OpenCV pipeline.

Writes the generated gels of the detection benchmark with
build/bench/bench/detection_gels (built by tools/bench), then runs OpenCV on
each prepared gel on all cores -- a median filter, a white top-hat over a
disc of radius 15 (the source above its local background, as ours takes
it), local maxima over a disc of radius 4 that stand 10 x the noise above
that background, 15 pixels from the edges -- and prints for both the recall
and precision of the spots against the truth (a match within 2 pixels; true
spots above 10 x the noise count towards recall) and the time ratio (OpenCV
over ours). Needs Debian's python3-opencv (not a CI dependency):
    apt-get install python3-opencv
Usage: bench/compare/detection_vs_opencv.py [SIZE ...]  (1, 7, 28 MP)
"""

import os
import sys
import tempfile
import time

import cv2
import numpy as np

from detection_common import NOISE, export_gels, load_gel, match

SEED_RADIUS = 4
BACKGROUND_RADIUS = 15


def disc(radius):
    return cv2.getStructuringElement(cv2.MORPH_ELLIPSE, (2 * radius + 1, 2 * radius + 1))


def opencv_detect(image):
    """Median, top-hat, local maxima above 10 x the noise."""
    smoothed = cv2.medianBlur(image, 5)
    contrast = cv2.morphologyEx(smoothed, cv2.MORPH_TOPHAT, disc(BACKGROUND_RADIUS))
    # The noise from neighbour differences (MAD), at least 5 / 0.9539 as
    # ours: the median filter leaves many equal neighbours.
    noise = max(float(np.median(np.abs(np.diff(smoothed[::4].astype(np.int32), axis=1)))), 5.0) / 0.9539
    maxima = (smoothed == cv2.dilate(smoothed, disc(SEED_RADIUS))) & (contrast > 10 * noise)
    b = BACKGROUND_RADIUS
    maxima[:b, :] = maxima[-b:, :] = False
    maxima[:, :b] = maxima[:, -b:] = False
    # A flat top gives one spot: the centre of each connected group of maxima.
    count, _, _, centres = cv2.connectedComponentsWithStats(maxima.astype(np.uint8), connectivity=8)
    return [(float(x), float(y)) for x, y in centres[1:count]]


def main():
    sizes = sys.argv[1:] or ["1", "7", "28"]
    cv2.setNumThreads(os.cpu_count() or 1)
    with tempfile.TemporaryDirectory() as folder:
        export_gels(folder, sizes)
        print(f"OpenCV {cv2.__version__}, {cv2.getNumThreads()} threads")
        print(f"{'gel':<10}{'ours ms':>10}{'recall':>8}{'prec.':>8}{'opencv ms':>11}{'recall':>8}{'prec.':>8}"
              f"{'time ratio':>12}")
        for size in sizes:
            image, truth, ours, ours_ms = load_gel(folder, size)
            image = image.astype(np.uint16)
            opencv_detect(image)  # the first call loads what OpenCV needs
            start = time.perf_counter()
            theirs = opencv_detect(image)
            their_ms = (time.perf_counter() - start) * 1000
            our_recall, our_precision = match(ours, truth, 10 * NOISE)
            their_recall, their_precision = match(theirs, truth, 10 * NOISE)
            print(f"{image.shape[1]}x{image.shape[0]:<5}{ours_ms:>9.0f}{our_recall:>8.3f}{our_precision:>8.3f}"
                  f"{their_ms:>11.0f}{their_recall:>8.3f}{their_precision:>8.3f}{their_ms / ours_ms:>12.2f}")


if __name__ == "__main__":
    main()
