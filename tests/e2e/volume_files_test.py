"""Volume files as other programs read them: calderix-cli volume writes a
.vti that VTK's own XML reader opens (dimensions, origin, spacing, the
Float32 voxels, the field data) and a SEG-Y cube that segyio opens as a cube
with inline at byte 189 and crossline at byte 193; both hold the same values.
"""
import os
import subprocess
import tempfile
import unittest

import numpy as np
import segyio
import vtk
from vtk.util.numpy_support import vtk_to_numpy

BIN = os.environ.get("CALDERIX_BIN_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin"))
CLI = os.path.join(BIN, "calderix-cli")


class VolumeFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        env = dict(os.environ, CALDERIX_SIM_IMAGE=os.path.join(cls.dir.name, "flash.img"), CALDERIX_SIM_PROBE="0,0")
        cls.source = os.path.join(cls.dir.name, "a.gtf")
        run = subprocess.run([CLI, "instrument", "acquire-array", "-o", cls.source], env=env, capture_output=True, text=True)
        assert run.returncode == 0, run.stdout + run.stderr
        cls.vti = os.path.join(cls.dir.name, "v.vti")
        cls.sgy = os.path.join(cls.dir.name, "v.sgy")
        run = subprocess.run([CLI, "volume", cls.source, "-o", cls.vti, "--segy", cls.sgy, "--step", "5",
                              "--y", "-20:30", "--depth", "250", "--wave-type", "2", "--delay", "15"],
                             capture_output=True, text=True)
        assert run.returncode == 0, run.stdout + run.stderr

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def read_vti(self):
        reader = vtk.vtkXMLImageDataReader()
        reader.SetFileName(self.vti)
        reader.Update()
        image = reader.GetOutput()
        self.assertEqual(reader.GetErrorCode(), 0)
        return image

    def test_vtk_reads_the_volume(self):
        image = self.read_vti()
        # x -100..100, y -20..30, z 0..245 at 5 mm.
        self.assertEqual(image.GetDimensions(), (41, 11, 50))
        self.assertEqual(image.GetSpacing(), (5.0, 5.0, 5.0))
        self.assertEqual(image.GetOrigin(), (-100.0, -20.0, 0.0))
        scalars = image.GetPointData().GetScalars()
        self.assertEqual(scalars.GetName(), "Amplitude")
        self.assertEqual(scalars.GetDataTypeAsString(), "float")
        voxels = vtk_to_numpy(scalars).reshape(50, 11, 41)  # z, y, x
        # The surface row is no pair's: empty (NaN); the rest is reached.
        self.assertTrue(np.isnan(voxels[0]).all())
        self.assertFalse(np.isnan(voxels[1:]).any())
        # The void at (10, 0, 180): x index 22, y index 4, z index 36.
        z, y, x = np.unravel_index(np.nanargmax(np.abs(voxels[8:])), voxels[8:].shape)
        self.assertLessEqual(abs(x - 22), 1)
        self.assertLessEqual(abs(y - 4), 1)
        self.assertLessEqual(abs(z + 8 - 36), 1)
        field = image.GetFieldData()
        params = vtk_to_numpy(field.GetArray("ReconstructionParameters"))
        # The acquisition checked itself by its direct wave: its longitudinal
        # velocity is the one found (within 1 % of the simulator's 4000 m/s).
        values = list(params.ravel())
        self.assertLessEqual(abs(values[0] - 4000), 40)
        self.assertEqual(values[1:], [4000, 2, 0, 1, 15, 0])
        self.assertEqual(field.GetArray("CalderixVolume").GetValue(0), 2)
        self.assertEqual(list(vtk_to_numpy(field.GetArray("SourcePositions")).ravel()), [0.0, 0.0])
        names = field.GetAbstractArray("SourceFiles")
        self.assertEqual(names.GetNumberOfValues(), 1)
        self.assertEqual(names.GetValue(0), self.source)

    def test_segyio_reads_the_same_values_as_a_cube(self):
        voxels = vtk_to_numpy(self.read_vti().GetPointData().GetScalars()).reshape(50, 11, 41)
        with segyio.open(self.sgy, iline=189, xline=193) as f:
            self.assertEqual(list(f.ilines), list(range(1, 12)))
            self.assertEqual(list(f.xlines), list(range(1, 42)))
            self.assertEqual(len(f.samples), 50)
            self.assertEqual(f.bin[segyio.BinField.Format], 5)  # IEEE floats
            cube = segyio.tools.cube(f)  # inline, crossline, sample
            self.assertEqual(cube.shape, (11, 41, 50))
            # A cube has no empty samples: empty voxels are 0 there.
            np.testing.assert_array_equal(cube, np.nan_to_num(np.transpose(voxels, (1, 2, 0)), nan=0.0))
            # Trace of inline 5 (y = 0), crossline 23 (x = 10): positions in mm x 100 with scalar -100.
            h = f.header[(5 - 1) * 41 + 22]
            self.assertEqual(h[segyio.TraceField.INLINE_3D], 5)
            self.assertEqual(h[segyio.TraceField.CROSSLINE_3D], 23)
            self.assertEqual(h[segyio.TraceField.CDP_X], 1000)
            self.assertEqual(h[segyio.TraceField.CDP_Y], 0)
            self.assertEqual(h[segyio.TraceField.SourceGroupScalar], -100)
            self.assertEqual(f.bin[segyio.BinField.Interval], 5000)  # the step in micrometres

    def test_calderix_reads_the_volume_back(self):
        run = subprocess.run([CLI, "info", self.vti], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("Dimensions: 41 x 11 x 50 voxels", run.stdout)
        self.assertIn("Step: 5 mm", run.stdout)
        self.assertIn("Origin: -100, -20, 0 mm", run.stdout)
        self.assertIn(self.source + " at 0, 0 mm", run.stdout)


if __name__ == "__main__":
    unittest.main()
