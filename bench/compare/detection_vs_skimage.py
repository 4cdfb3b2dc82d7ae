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

import sys
import tempfile
import time

import numpy as np
from scipy import ndimage
from skimage.feature import peak_local_max
from skimage.measure import regionprops
from skimage.segmentation import watershed

from detection_common import NOISE, export_gels, load_gel, match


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
    with tempfile.TemporaryDirectory() as folder:
        export_gels(folder, sizes)
        print(f"{'gel':<10}{'ours ms':>10}{'recall':>8}{'prec.':>8}{'skimage ms':>12}{'recall':>8}{'prec.':>8}"
              f"{'time ratio':>12}")
        for size in sizes:
            image, truth, ours, ours_ms = load_gel(folder, size)
            start = time.perf_counter()
            theirs = skimage_detect(image)
            their_ms = (time.perf_counter() - start) * 1000
            our_recall, our_precision = match(ours, truth, 10 * NOISE)
            their_recall, their_precision = match(theirs, truth, 10 * NOISE)
            print(f"{image.shape[1]}x{image.shape[0]:<5}{ours_ms:>9.0f}{our_recall:>8.3f}{our_precision:>8.3f}"
                  f"{their_ms:>12.0f}{their_recall:>8.3f}{their_precision:>8.3f}{their_ms / ours_ms:>12.1f}")


if __name__ == "__main__":
    main()
