"""calderix-cli export --to segy on A-scan, band and map files: segyio reads
every kind back with the right shape, interval, format, positions and every
sample (the record's samples / 4, rounded half to even, held to -128..127
rather than wrapped; the default configuration has its time-gain curve off,
so no gain applies).
"""
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np
import segyio

BIN = os.environ.get("CALDERIX_BIN_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin"))
CLI = os.path.join(BIN, "calderix-cli")


def config_text(**fields):
    """The default configuration's text form with some KEY:value lines changed."""
    text = subprocess.run([CLI, "defaults", "config"], capture_output=True, check=True).stdout
    lines = text.split(b"\r\n")
    for key, value in fields.items():
        prefix = key.encode() + b":"
        hits = [i for i, line in enumerate(lines) if line.startswith(prefix)]
        assert len(hits) == 1, key
        lines[hits[0]] = prefix + str(value).encode()
    return b"\r\n".join(lines)


def sample_lines(samples):
    return b"".join(str(int(v)).encode() + b"\r\n" for v in samples)


def packed(samples):
    """Round(sample / 4) half to even, held to the 8-bit range."""
    return np.clip(np.round(np.asarray(samples, dtype=np.float64) / 4), -128, 127).astype(np.int8)


class CliSegyExport(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.rng = np.random.default_rng(9)

    def tearDown(self):
        self.dir.cleanup()

    def export(self, name, content):
        source = os.path.join(self.dir.name, name)
        with open(source, "wb") as f:
            f.write(content)
        target = source + ".sgy"
        run = subprocess.run([CLI, "export", source, "--to", "segy", "-o", target], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        return target

    def check(self, target, traces, spt, samples):
        with segyio.open(target, ignore_geometry=True) as f:
            self.assertEqual(f.tracecount, traces)
            self.assertEqual(len(f.samples), spt)
            self.assertEqual(segyio.tools.dt(f), 1.0)
            self.assertEqual(f.bin[segyio.BinField.Format], 8)
            got = f.trace.raw[:].reshape(traces, spt).astype(np.int8)
            want = packed(samples).reshape(traces, spt)
            self.assertTrue(np.array_equal(got, want), f"got {got.ravel()[:8]} want {want.ravel()[:8]}")
            return [f.header[i] for i in range(traces)]

    def test_a_scan(self):
        samples = self.rng.integers(-512, 512, 320)
        samples[:8] = [2, 6, -2, -6, 510, -511, 506, -514]  # halves go to the even neighbour
        target = self.export("a.dtf", config_text(ASCAN_PIXEL_LENGTH=320) + sample_lines(samples))
        self.check(target, 1, 320, samples)

    def test_band(self):
        spt, count = 320, 5
        samples = self.rng.integers(-512, 512, spt * count)
        target = self.export("b.btf", config_text(ASCAN_PIXEL_LENGTH=spt, BAND_LAST_ASCAN=count - 1, BAND_STEP=25)
                             + sample_lines(samples))
        headers = self.check(target, count, spt, samples)
        self.assertEqual([h[segyio.TraceField.CDP_X] for h in headers], [25 * i for i in range(count)])

    def test_map(self):
        spt, rows, columns = 320, 3, 4
        samples = self.rng.integers(-512, 512, spt * rows * columns)
        target = self.export("m.mtf", config_text(ASCAN_PIXEL_LENGTH=spt, MAP_VERTIC_POINTS_QUAN=rows,
                                                   MAP_HORIZ_POINTS_QUAN=columns, MAP_VERTIC_STEP=110)
                             + sample_lines(samples))
        headers = self.check(target, rows * columns, spt, samples)
        for i, h in enumerate(headers):
            self.assertEqual(h[segyio.TraceField.INLINE_3D], i // columns + 1)
            self.assertEqual(h[segyio.TraceField.CROSSLINE_3D], i % columns + 1)
            self.assertEqual(h[segyio.TraceField.CDP_Y], 110 * (i // columns))


if __name__ == "__main__":
    sys.exit(0 if unittest.main(exit=False).result.wasSuccessful() else 1)
