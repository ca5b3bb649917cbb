"""Pairs of SEG-Y files (Linux, Windows) hold the same traces, read by segyio.

    segy_same.py LINUX.sgy WINDOWS.sgy [LINUX2.sgy WINDOWS2.sgy ...]
"""
import sys

import numpy as np
import segyio


def traces(path):
    with segyio.open(path, ignore_geometry=True) as f:
        return f.samples.copy(), np.stack([np.asarray(t) for t in f.trace])


failed = False
for lin, win in zip(sys.argv[1::2], sys.argv[2::2]):
    ls, lt = traces(lin)
    ws, wt = traces(win)
    same = np.array_equal(ls, ws) and lt.shape == wt.shape and np.array_equal(lt, wt)
    print(f"{win}: {wt.shape[0]} traces of {wt.shape[1]} samples, {'the same' if same else 'DIFFERENT'}")
    failed |= not same or wt.shape[0] == 0
sys.exit(1 if failed else 0)
