"""The Windows envelope plug-ins against numpy/scipy, to the same tolerances
as the Linux ones (tests/plugins/envelopes_numpy_test.py): each block is run
through the DLL under Wine by envelope-probe.exe and compared here.

    envelopes_numpy.py BIN_DIR PROBE_EXE
"""
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from scipy.signal import hilbert

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "plugins"))
from envelopes_numpy_test import numpy_envelope, pow2  # noqa: E402

BIN, PROBE = sys.argv[1], sys.argv[2]
WINE = os.environ.get("WINE", "wine")


def probe(*args):
    subprocess.run([WINE, PROBE, *args], check=True)


class WindowsEnvelopes(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def paths(self):
        return os.path.join(self.dir.name, "in.bin"), os.path.join(self.dir.name, "out.bin")

    def test_analytix_double_entry_agrees_within_1e_9(self):
        rng = np.random.default_rng(11)
        src, dst = self.paths()
        for s, t in [(2048, 31), (300, 37), (5, 3), (1, 9), (64, 64), (301, 129)]:
            block = rng.integers(-128, 128, (t, s)).astype(np.float64)
            block[t // 2, :] = 100 * np.cos(2 * np.pi * 0.05 * np.arange(s))
            want = numpy_envelope(block, pow2(s), pow2(t))
            block.astype("<f8").tofile(src)
            probe("analytix", os.path.join(BIN, "Lib", "BandScan", "Analytix.dll"), str(s), str(t), src, dst)
            got = np.fromfile(dst, dtype="<f8").reshape(t, s)
            rel = np.max(np.abs(got - want) / np.maximum(np.abs(want), 1.0))
            self.assertLess(rel, 1e-9, f"{s}x{t}")

    def test_envela_matches_the_analytic_signal_magnitude(self):
        rng = np.random.default_rng(3)
        src, dst = self.paths()
        for n in (2048, 1000, 257, 2):
            x = rng.integers(-128, 128, n, dtype=np.int8)
            env = np.abs(hilbert(x.astype(np.float64), N=pow2(n)))[:n]
            want = np.where(env > 127, 127, np.trunc(env)).astype(np.int8)
            x.tofile(src)
            probe("envela", os.path.join(BIN, "Lib", "Single", "Envela.dll"), str(n), src, dst)
            got = np.fromfile(dst, dtype=np.int8)
            near_integer = np.abs(env - np.round(env)) < 1e-9
            ok = (got == want) | near_integer
            self.assertTrue(ok.all(), f"n={n}: first mismatch at {np.argmin(ok)}")


if __name__ == "__main__":
    sys.exit(0 if unittest.main(argv=[sys.argv[0]], exit=False).result.wasSuccessful() else 1)
