"""The export tables of the Windows libraries, read with mingw's objdump.

Every library of the program folder exports exactly the names its contract in
include/calderix/Exports.h gives it, undecorated (no @N stdcall suffix, no
leading underscore, no C++ mangling), and nothing else: no runtime functions
leak out of the statically linked compiler libraries.

    check_exports.py BIN_DIR [OBJDUMP]
"""
import glob
import os
import re
import subprocess
import sys
import unittest

BIN = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("CALDERIX_BIN_DIR", "build-win/bin")
OBJDUMP = sys.argv[2] if len(sys.argv) > 2 else "x86_64-w64-mingw32-objdump"
HEADER = os.path.join(os.path.dirname(__file__), "..", "..", "include", "calderix", "Exports.h")

# Every shipped filter also carries its one-line description.
FILTER = {"Lib/Single": {"FilterFunction", "FilterDescription"},
          "Lib/BandScan": {"BScanFilterFunction", "FilterDescription"},
          "Lib/MapScan": {"MapFilterFunction", "FilterDescription"}}
EXPECTED = {
    "Lib/BandScan/Analytix.dll": {"BScanFilterFunction", "DoubleBScanFilterFunction", "InitSize",
                                  "FilterDescription"},
    "Lib/Quillet.dll": {"ExportSingleAScan", "ExportSingleBScan", "ExportSingleCScan", "SegyLastError"},
    "Tarnwire.dll": {"InitUSB", "CloseUSB", "SendServiceBuffer", "CheckServiceBuffer", "SendBulkBuffer",
                     "CheckBulkBuffer", "USBStatus", "TarnwireControl", "TarnwireCounter",
                     "TarnwireLastServiceBuffer"},
}


def exports(dll):
    out = subprocess.run([OBJDUMP, "-p", dll], check=True, capture_output=True, text=True).stdout
    table = out.split("[Ordinal/Name Pointer] Table", 1)
    if len(table) < 2:
        return set()
    names = set()
    for line in table[1].splitlines()[1:]:
        m = re.match(r"\s*\[\s*\d+\]\s+(\S+)\s*$", line)
        if not m:
            break
        names.add(m.group(1))
    return names


def contract_names():
    """Every export name the contract header mentions in quotes."""
    text = open(HEADER, encoding="utf-8").read()
    return set(re.findall(r'"([A-Za-z]+)"', text))


class ExportTables(unittest.TestCase):
    def libraries(self):
        found = {}
        for path in glob.glob(os.path.join(BIN, "**", "*.dll"), recursive=True):
            rel = os.path.relpath(path, BIN).replace(os.sep, "/")
            folder = os.path.dirname(rel)
            want = EXPECTED.get(rel, FILTER.get(folder))
            self.assertIsNotNone(want, f"{rel}: a library where none is expected")
            found[rel] = want
        return found

    def test_every_library_exports_exactly_its_contract_names(self):
        libs = self.libraries()
        # The program folder holds what the program loads: the writer, the
        # instrument, the envelope plug-ins and a filter in each folder.
        for rel in ["Lib/Quillet.dll", "Tarnwire.dll", "Lib/Single/Envela.dll", "Lib/BandScan/Analytix.dll"]:
            self.assertIn(rel, libs)
        for folder in FILTER:
            self.assertTrue(any(os.path.dirname(r) == folder for r in libs), folder)
        contract = contract_names()
        for rel, want in sorted(libs.items()):
            with self.subTest(rel):
                got = exports(os.path.join(BIN, rel))
                self.assertEqual(got, want)
                self.assertLessEqual(got, contract)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
