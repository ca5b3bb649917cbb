"""Analytix and Envela against numpy/scipy on the same padding.

Analytix: the 2-D envelope computed with numpy's FFT exactly as the algorithm
states it (four 2-D transforms on the zero-padded plane) must agree with the
double entry point within 1e-9 relative. Envela: the magnitude of scipy's
analytic signal on the power-of-two padded trace, truncated to bytes.
"""
import ctypes
import os
import sys
import unittest

import numpy as np
from scipy.signal import hilbert

BIN = os.environ.get("CALDERIX_BIN_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin"))
u16 = ctypes.c_uint16


def pow2(n):
    p = 1
    while p < n:
        p *= 2
    return p


def numpy_envelope(block, nx, ny):
    t, s = block.shape
    plane = np.zeros((ny, nx))
    plane[:t, :s] = block
    f = np.fft.fft2(plane)
    fx = (2 * np.arange(nx) < nx)[None, :]
    fy = (2 * np.arange(ny) < ny)[:, None]
    hx = np.fft.ifft2(f * np.where(fx, -1j, 1j))
    hy = np.fft.ifft2(f * np.where(fy, -1j, 1j))
    hxy = np.fft.ifft2(f * np.where(fx == fy, -1.0, 1.0))
    e = plane ** 2 + np.abs(hx) ** 2 + np.abs(hy) ** 2 + np.abs(hxy) ** 2
    env = np.where(e > 0, np.sqrt(np.maximum(e, 0) * 0.5), 0.0)
    return env[:t, :s]


class AnalytixAgainstNumpy(unittest.TestCase):
    def test_double_entry_agrees_within_1e_9(self):
        lib = ctypes.CDLL(os.path.join(BIN, "Lib", "BandScan", "Analytix.so"))
        lib.DoubleBScanFilterFunction.argtypes = [ctypes.POINTER(ctypes.c_double), u16, u16]
        lib.DoubleBScanFilterFunction.restype = ctypes.c_uint8
        lib.InitSize.argtypes = [u16, u16]
        lib.InitSize.restype = ctypes.c_uint8
        rng = np.random.default_rng(11)
        # 64 x 64 and up are worked on in parts, one per core; 301 x 129 in
        # parts of unequal size.
        for s, t in [(2048, 31), (300, 37), (5, 3), (1, 9), (64, 64), (301, 129)]:
            self.assertEqual(lib.InitSize(s, t), 1)
            block = rng.integers(-128, 128, (t, s)).astype(np.float64)
            # a smooth burst as well, so the envelope is not just noise
            block[t // 2, :] = 100 * np.cos(2 * np.pi * 0.05 * np.arange(s))
            want = numpy_envelope(block, pow2(s), pow2(t))
            got = np.ascontiguousarray(block.copy())
            self.assertEqual(lib.DoubleBScanFilterFunction(got.ctypes.data_as(ctypes.POINTER(ctypes.c_double)), s, t), 1)
            rel = np.max(np.abs(got - want) / np.maximum(np.abs(want), 1.0))
            self.assertLess(rel, 1e-9, f"{s}x{t}")


class StandsAlone(unittest.TestCase):
    def test_plugins_link_against_nothing_of_the_program(self):
        import glob
        import subprocess
        libs = glob.glob(os.path.join(BIN, "Lib", "**", "*.so"), recursive=True)
        self.assertIn(os.path.join(BIN, "Lib", "BandScan", "Analytix.so"), libs)
        for lib in libs:
            dynamic = subprocess.run(["readelf", "-d", lib], capture_output=True, text=True, check=True).stdout
            needed = [line for line in dynamic.splitlines() if "(NEEDED)" in line]
            self.assertFalse([n for n in needed if "calderix" in n.lower() or "qt" in n.lower()], lib)


class EnvelaAgainstScipy(unittest.TestCase):
    def test_matches_the_analytic_signal_magnitude(self):
        lib = ctypes.CDLL(os.path.join(BIN, "Lib", "Single", "Envela.so"))
        lib.FilterFunction.argtypes = [ctypes.POINTER(ctypes.c_int8), u16, ctypes.POINTER(ctypes.c_uint8)]
        lib.FilterFunction.restype = ctypes.c_uint8
        block = (ctypes.c_uint8 * 50)()
        rng = np.random.default_rng(3)
        for n in (2048, 1000, 257, 2):
            x = rng.integers(-128, 128, n, dtype=np.int8)
            env = np.abs(hilbert(x.astype(np.float64), N=pow2(n)))[:n]
            want = np.where(env > 127, 127, np.trunc(env)).astype(np.int8)
            got = x.copy()
            self.assertEqual(lib.FilterFunction(got.ctypes.data_as(ctypes.POINTER(ctypes.c_int8)), n, block), 1)
            # Values within rounding of an integer may land either side.
            near_integer = np.abs(env - np.round(env)) < 1e-9
            ok = (got == want) | near_integer
            self.assertTrue(ok.all(), f"n={n}: first mismatch at {np.argmin(ok)}")


if __name__ == "__main__":
    sys.exit(0 if unittest.main(exit=False).result.wasSuccessful() else 1)
