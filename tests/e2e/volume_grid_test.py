"""The simulated instrument's block seen through a grid of six acquisitions
(probe centres at x = 0 and 120 mm, y = -100, 0 and 100 mm), built into one
volume by calderix-cli and read back with VTK's own reader: the void at
(10, 0, 180) and the bar along y at x = 120, z = 100 (its axis: the
simulator's bar is a line) stand where the block has them, within 4 mm.

The reconstruction is given the echoes' own time zero, measured here on the
acquisitions' samples (exported as SEG-Y and read by segyio): where the
largest crest of the void's echo lies after its travel time, over the pairs
of the acquisition above it. The acquisition's direct-wave check finds its
time zero on the surface wave instead, which this simulator sends 2 µs
after its echoes' time.
"""
import os
import re
import subprocess
import tempfile
import unittest

import numpy as np
import segyio
import vtk
from vtk.util.numpy_support import vtk_to_numpy

BIN = os.path.abspath(os.environ.get("CALDERIX_BIN_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin")))
CLI = os.path.join(BIN, "calderix-cli")

VOID = (10.0, 0.0, 180.0)
BAR_X, BAR_Z = 120.0, 100.0
CENTRES = [(x, y) for x in (0, 120) for y in (-100, 0, 100)]


def element(k):
    """Element k (1..36) in mm from the probe centre: u, v."""
    return 20.0 * (-2.5 + (k - 1) // 6), 20.0 * (-2.5 + (k - 1) % 6)


def run(*args, env=None):
    r = subprocess.run([CLI, *args], env=env, capture_output=True, text=True)
    assert r.returncode == 0, " ".join(args) + "\n" + r.stdout + r.stderr
    return r.stdout + r.stderr


class VolumeGrid(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        d = cls.dir.name
        lines = ["file,x_mm,y_mm"]
        cls.velocity = None
        # The six acquisitions at once (the instrument takes its time over
        # each), each probe position on an instrument of its own.
        runs = []
        for x, y in CENTRES:
            name = f"a_{x}_{y}.gtf"
            env = dict(os.environ, CALDERIX_SIM_IMAGE=os.path.join(d, f"flash_{x}_{y}.img"),
                       CALDERIX_SIM_PROBE=f"{x},{y}")
            runs.append(subprocess.Popen([CLI, "instrument", "acquire-array", "-o", os.path.join(d, name)], env=env,
                                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True))
            lines.append(f"{name},{x},{y}")
        for r in runs:
            out = r.communicate()[0]
            assert r.returncode == 0, out
            # The instrument's own velocity, before the check's estimate.
            m = re.search(r"velocity (\d+) -> ", out)
            if m:
                cls.velocity = int(m.group(1))
        with open(os.path.join(d, "grid.csv"), "w") as f:
            f.write("\n".join(lines) + "\n")
        assert cls.velocity, "the acquisition did not say its velocity"
        cls.time_zero = cls.measure_time_zero(os.path.join(d, "a_0_0.gtf"))
        cls.vti = os.path.join(d, "grid.vti")
        # The manifest by a relative name, from its own folder.
        cwd = os.getcwd()
        os.chdir(d)
        try:
            run("volume", "--grid", "grid.csv", "-o", cls.vti, "--step", "2", "--x", "-40:160", "--y", "-110:110",
                "--depth", "260", "--delay", str(cls.time_zero), "--longitudinal-velocity", str(cls.velocity),
                "--threads", "2")
        finally:
            os.chdir(cwd)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    @classmethod
    def measure_time_zero(cls, gtf):
        sgy = gtf + ".sgy"
        run("export", gtf, "--to", "segy", "-o", sgy)
        with segyio.open(sgy, ignore_geometry=True) as f:
            traces = [np.asarray(f.trace[i], dtype=float) for i in range(630)]
        pairs = [(a, b) for a in range(1, 37) for b in range(a + 1, 37)]
        offsets = []
        for k, (a, b) in enumerate(pairs):
            (ua, va), (ub, vb) = element(a), element(b)
            path = np.hypot(np.hypot(ua - VOID[0], va - VOID[1]), VOID[2]) + \
                np.hypot(np.hypot(ub - VOID[0], vb - VOID[1]), VOID[2])
            if abs(ua) > 30 or abs(ub) > 30 or abs(va) > 30 or abs(vb) > 30:
                continue  # the inner pairs, whose echo stands clear of the others
            t = path / cls.velocity * 1000.0
            start = int(np.floor(t))
            window = traces[k][start:start + 40]
            offsets.append(start + int(np.argmax(np.abs(window))) - t)
        return int(round(float(np.median(offsets))))

    def voxels(self):
        reader = vtk.vtkXMLImageDataReader()
        reader.SetFileName(self.vti)
        reader.Update()
        self.assertEqual(reader.GetErrorCode(), 0)
        image = reader.GetOutput()
        nx, ny, nz = image.GetDimensions()
        origin, step = image.GetOrigin(), image.GetSpacing()[0]
        v = vtk_to_numpy(image.GetPointData().GetScalars()).reshape(nz, ny, nx)
        axes = [origin[i] + step * np.arange(n) for i, n in enumerate((nx, ny, nz))]
        return v, axes, image

    def brightest(self, box):
        """The block position of the largest voxel value within box = (x0, x1, y0, y1, z0, z1)."""
        v, (x, y, z), _ = self.voxels()
        inside = np.zeros(v.shape, bool)
        inside[np.ix_((z >= box[4]) & (z <= box[5]), (y >= box[2]) & (y <= box[3]), (x >= box[0]) & (x <= box[1]))] = True
        values = np.where(inside & ~np.isnan(v), v, -np.inf)
        iz, iy, ix = np.unravel_index(np.argmax(values), v.shape)
        return x[ix], y[iy], z[iz]

    def test_the_echoes_time_zero_is_the_pulses_largest_crest(self):
        # The simulator's pulse at 50 kHz crests three quarters of a period after its onset.
        self.assertEqual(self.time_zero, 15)

    def test_the_void_stands_where_the_block_has_it(self):
        x, y, z = self.brightest((-60, 60, -40, 40, 120, 250))
        self.assertLessEqual(np.hypot(np.hypot(x - VOID[0], y - VOID[1]), z - VOID[2]), 4.0, (x, y, z))

    def test_the_bar_stands_at_its_axis_under_every_row_of_the_grid(self):
        for row in (-100, 0, 100):
            x, y, z = self.brightest((60, 180, row - 4, row + 4, 40, 160))
            self.assertLessEqual(np.hypot(x - BAR_X, z - BAR_Z), 4.0, (row, x, y, z))

    def test_the_volume_names_its_sources_whole(self):
        names = self.voxels()[2].GetFieldData().GetAbstractArray("SourceFiles")
        files = [names.GetValue(i) for i in range(names.GetNumberOfValues())]
        self.assertEqual(len(files), 6)
        for f in files:
            self.assertTrue(os.path.isabs(f), f)
            self.assertTrue(os.path.isfile(f), f)


class VolumeGridAsAUserGetsIt(unittest.TestCase):
    """A 2 x 2 grid at 60 mm pitch (probe centres at x, y = 0 and 60 mm), each
    acquisition checked by its direct wave as it is made (or refused, taking
    the grid's checked values), built with no options: the brightest
    reflector the command reports is the void."""

    def test_the_reported_reflector_is_the_void(self):
        with tempfile.TemporaryDirectory() as d:
            lines = ["file,x_mm,y_mm"]
            runs = []
            for x in (0, 60):
                for y in (0, 60):
                    name = f"q_{x}_{y}.gtf"
                    env = dict(os.environ, CALDERIX_SIM_IMAGE=os.path.join(d, f"flash_{x}_{y}.img"),
                               CALDERIX_SIM_PROBE=f"{x},{y}")
                    runs.append(subprocess.Popen([CLI, "instrument", "acquire-array", "-o", os.path.join(d, name)],
                                                 env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True))
                    lines.append(f"{name},{x},{y}")
            outs = [r.communicate()[0] for r in runs]
            for r, out in zip(runs, outs):
                self.assertEqual(r.returncode, 0, out)
                # Checked by its direct wave, or refused with a reason: never a made-up velocity.
                self.assertTrue("Applied the direct wave's estimate" in out or "no direct wave" in out, out)
            self.assertGreaterEqual(sum("Applied the direct wave's estimate" in out for out in outs), 1,
                                    "\n".join(outs))
            # Without a direct wave the focus sweep (or a stored calibration) may give one its own values.
            checked = sum(any(a in out for a in ("Applied the direct wave's estimate", "Applied the focus sweep's estimate",
                                                 "Applied the stored calibration")) for out in outs)
            grid = os.path.join(d, "grid.csv")
            with open(grid, "w") as f:
                f.write("\n".join(lines) + "\n")
            out = run("volume", "--grid", grid, "-o", os.path.join(d, "grid.vti"), "--threads", "2")
            # Those whose check refused take the grid's checked values, and the command says so.
            self.assertEqual(out.count("carries no checked velocity"), len(outs) - checked, out)
            m = re.search(r"brightest voxel at x = (\S+), y = (\S+), z = (\S+) mm", out)
            self.assertTrue(m, out)
            x, y, z = (float(g) for g in m.groups())
            # Within 5 mm: the simulated surface wave leaves 2 µs after its echoes (README, the check of an
            # array acquisition), so a time zero from the direct wave reads the void's envelope about 4 mm
            # deep before any error of the estimate; the echoes' own time zero (VolumeGrid above) holds 4 mm.
            self.assertLessEqual(np.hypot(np.hypot(x - VOID[0], y - VOID[1]), z - VOID[2]), 5.0, out)


if __name__ == "__main__":
    unittest.main()
