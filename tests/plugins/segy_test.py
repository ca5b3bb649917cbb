"""Lib/Quillet.so writes SEG-Y revision 1 that segyio reads back exactly.

Calls the three exports through ctypes with known samples and parameter block,
then checks trace count, samples per trace, interval, format, every sample,
the trace positions and the text header.
"""
import ctypes
import os
import struct
import sys
import tempfile
import unittest

import numpy as np
import segyio

BIN = os.environ.get("CALDERIX_BIN_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin"))
LIB = ctypes.CDLL(os.path.join(BIN, "Lib", "Quillet.so"))
I8P = ctypes.POINTER(ctypes.c_int8)
U8P = ctypes.POINTER(ctypes.c_uint8)
u16 = ctypes.c_uint16
LIB.ExportSingleAScan.argtypes = [ctypes.c_char_p, I8P, u16, U8P]
LIB.ExportSingleBScan.argtypes = [ctypes.c_char_p, I8P, u16, u16, U8P]
LIB.ExportSingleCScan.argtypes = [ctypes.c_char_p, I8P, u16, u16, u16, U8P]
for f in (LIB.ExportSingleAScan, LIB.ExportSingleBScan, LIB.ExportSingleCScan):
    f.restype = ctypes.c_uint8


def parameter_block(freq_khz=55.0, delay_us=20, velocity=3250, band_step=30, map_step=150):
    b = bytearray(50)
    struct.pack_into("<H", b, 0, int(round(freq_khz * 10)))
    struct.pack_into("<H", b, 2, delay_us * 10)
    b[4] = 1
    struct.pack_into("<H", b, 5, velocity)
    b[8] = 100
    b[9] = 4
    struct.pack_into("<H", b, 10, band_step)
    struct.pack_into("<H", b, 12, map_step)
    return (ctypes.c_uint8 * 50).from_buffer(b)


def read_bytes(path, count=-1):
    with open(path, "rb") as f:
        return f.read(count)


def as_c(samples):
    return samples.ctypes.data_as(I8P)


class SegyWriterTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.rng = np.random.default_rng(5)

    def tearDown(self):
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def check_common(self, f, traces, samples, data):
        self.assertEqual(f.tracecount, traces)
        self.assertEqual(len(f.samples), samples)
        self.assertEqual(segyio.tools.dt(f), 1.0)  # microseconds
        self.assertEqual(f.bin[segyio.BinField.Format], 8)
        self.assertEqual(f.bin[segyio.BinField.SEGYRevision], 0x0100)
        self.assertEqual(f.bin[segyio.BinField.Interval], 1)
        self.assertEqual(f.bin[segyio.BinField.TraceFlag], 1)  # fixed trace length
        self.assertEqual(f.bin[segyio.BinField.ExtendedHeaders], 0)
        self.assertEqual(f.bin[segyio.BinField.Samples], samples)
        got = f.trace.raw[:]
        self.assertTrue(np.array_equal(got.astype(np.int16), data.reshape(traces, samples).astype(np.int16)))
        for i in range(traces):
            h = f.header[i]
            self.assertEqual(h[segyio.TraceField.TRACE_SEQUENCE_FILE], i + 1)
            self.assertEqual(h[segyio.TraceField.TRACE_SAMPLE_COUNT], samples)
            self.assertEqual(h[segyio.TraceField.TRACE_SAMPLE_INTERVAL], 1)

    def test_a_scan(self):
        data = self.rng.integers(-128, 128, 2000, dtype=np.int8)
        data[:4] = [-128, 127, 0, -1]
        target = self.path("ascan.sgy")
        self.assertEqual(LIB.ExportSingleAScan(target.encode(), as_c(data), 2000, parameter_block()), 1)
        self.assertEqual(os.path.getsize(target), 3600 + 240 + 2000)
        with segyio.open(target, ignore_geometry=True) as f:
            self.check_common(f, 1, 2000, data)
            text = segyio.tools.wrap(f.text[0])
        for words in ("CALDERIX", "A-SCAN", "PROBE FREQUENCY: 55.0 KHZ", "VELOCITY: 3250 M/S",
                      "BAND STEP: 30 MM", "MAP ROW STEP: 150 MM", "SEG Y REV1"):
            self.assertIn(words, text)
        # The text header is EBCDIC (code page 037), 40 lines starting "C 1" .. "C40".
        raw = read_bytes(target, 3200)
        ascii_text = raw.decode("cp037")
        self.assertEqual(ascii_text[:4], "C 1 ")
        self.assertEqual(ascii_text[39 * 80:39 * 80 + 4], "C40 ")

    def test_b_scan_positions_follow_the_band_step(self):
        spt, traces = 320, 17
        data = self.rng.integers(-128, 128, spt * traces, dtype=np.int8)
        target = self.path("band.sgy")
        self.assertEqual(LIB.ExportSingleBScan(target.encode(), as_c(data), spt, traces,
                                               parameter_block(band_step=25)), 1)
        with segyio.open(target, ignore_geometry=True) as f:
            self.check_common(f, traces, spt, data)
            for i in range(traces):
                h = f.header[i]
                self.assertEqual(h[segyio.TraceField.SourceGroupScalar], -1000)
                self.assertEqual(h[segyio.TraceField.CDP_X], 25 * i)
                self.assertEqual(h[segyio.TraceField.GroupX], 25 * i)
            self.assertIn("B-SCAN", segyio.tools.wrap(f.text[0]))

    def test_c_scan_is_a_grid_of_inlines_and_crosslines(self):
        spt, columns, rows = 64, 5, 3
        data = self.rng.integers(-128, 128, spt * columns * rows, dtype=np.int8)
        target = self.path("map.sgy")
        self.assertEqual(LIB.ExportSingleCScan(target.encode(), as_c(data), spt, columns, rows,
                                               parameter_block(band_step=40, map_step=110)), 1)
        with segyio.open(target, ignore_geometry=True) as f:
            self.check_common(f, columns * rows, spt, data)
            for r in range(rows):
                for c in range(columns):
                    h = f.header[c + r * columns]
                    self.assertEqual(h[segyio.TraceField.INLINE_3D], r + 1)
                    self.assertEqual(h[segyio.TraceField.CROSSLINE_3D], c + 1)
                    self.assertEqual(h[segyio.TraceField.CDP_X], 40 * c)
                    self.assertEqual(h[segyio.TraceField.CDP_Y], 110 * r)
        # Standard readers see the grid: rows as inlines, columns as crosslines.
        with segyio.open(target) as f:
            self.assertEqual(list(f.ilines), [1, 2, 3])
            self.assertEqual(list(f.xlines), [1, 2, 3, 4, 5])
            cube = segyio.tools.cube(f)
            self.assertTrue(np.array_equal(cube.astype(np.int16),
                                           data.reshape(rows, columns, spt).astype(np.int16)))

    def test_failures_write_nothing_and_keep_an_earlier_file(self):
        data = np.zeros(10, dtype=np.int8)
        target = self.path("keep.sgy")
        with open(target, "wb") as f:
            f.write(b"earlier export")
        self.assertEqual(LIB.ExportSingleAScan(target.encode(), as_c(data), 0, parameter_block()), 0)
        missing = os.path.join(self.dir.name, "no-such-folder", "x.sgy")
        self.assertEqual(LIB.ExportSingleAScan(missing.encode(), as_c(data), 10, parameter_block()), 0)
        self.assertEqual(read_bytes(target), b"earlier export")
        self.assertEqual(sorted(os.listdir(self.dir.name)), ["keep.sgy"])
        # A successful export replaces it.
        self.assertEqual(LIB.ExportSingleAScan(target.encode(), as_c(data), 10, parameter_block()), 1)
        self.assertEqual(os.path.getsize(target), 3600 + 240 + 10)


if __name__ == "__main__":
    sys.exit(0 if unittest.main(exit=False).result.wasSuccessful() else 1)
