"""The desktop entry, icons and MIME types are valid, agree with each other,
and the MIME types let the desktop recognise every record file."""
import configparser
import os
import shutil
import struct
import xml.etree.ElementTree as ET

from packaging_support import PACKAGING, check, finish, run, scratch

desktop = os.path.join(PACKAGING, "calderix.desktop")
mime = os.path.join(PACKAGING, "calderix-mime.xml")
svg = os.path.join(PACKAGING, "icons", "calderix.svg")

code, out, err = run(["desktop-file-validate", desktop])
check(code == 0 and not out.strip(), f"desktop-file-validate: {out}{err}")
for xml in (mime, svg):
    code, out, err = run(["xmllint", "--noout", xml])
    check(code == 0, f"xmllint {os.path.basename(xml)}: {err}")

entry = configparser.ConfigParser(interpolation=None)
entry.optionxform = str
entry.read(desktop, encoding="utf-8")
e = entry["Desktop Entry"]
check(e["Exec"] == "calderix %F", "the entry starts calderix with the files")
check(e["Icon"] == "calderix" and os.path.basename(svg) == "calderix.svg", "the entry's icon is the drawn one")

ns = {"m": "http://www.freedesktop.org/standards/shared-mime-info"}
types = ET.parse(mime).getroot().findall("m:mime-type", ns)
globs = {t.get("type"): [g.get("pattern") for g in t.findall("m:glob", ns)] for t in types}
check(sorted(p for ps in globs.values() for p in ps) == sorted(f"*.{x}" for x in ("ctf", "dtf", "btf", "mtf", "gtf", "rtf")),
      f"one type for each of the six extensions: {globs}")
listed = [t for t in e["MimeType"].split(";") if t]
check(sorted(listed) == sorted(globs), f"the entry opens exactly the six types: {listed}")

# Install the types into a scratch data folder and ask the desktop's own
# type detection what each file is.
with scratch() as d:
    os.makedirs(os.path.join(d, "mime", "packages"))
    shutil.copy(mime, os.path.join(d, "mime", "packages", "calderix.xml"))
    code, out, err = run(["update-mime-database", os.path.join(d, "mime")])
    check(code == 0 and "Error" not in err, f"update-mime-database: {err}")
    record = "CONFIG_VERSION:1\r\nDEVICE_INDEX:0\r\n"
    files = {
        "scan.dtf": (record, "application/x-calderix-ascan"),
        "bands.BTF": (record, "application/x-calderix-band"),
        "slots.ctf": (record, "application/x-calderix-configuration"),
        "plan.mtf": (record, "application/x-calderix-map"),
        "probe.gtf": (record, "application/x-calderix-array-source"),
        "result.rtf": (record, "application/x-calderix-tomogram"),
        # Rich text keeps its own type: the first line decides for .rtf.
        "letter.rtf": ("{\\rtf1\\ansi Dear reader}\n", None),
    }
    env = dict(os.environ, XDG_DATA_DIRS=d + ":/usr/share", XDG_DATA_HOME=os.path.join(d, "none"))
    for name, (text, expected) in files.items():
        path = os.path.join(d, name)
        with open(path, "w", newline="") as f:
            f.write(text)
        code, out, err = run(["gio", "info", "-a", "standard::content-type", path], env=env)
        got = out.split("standard::content-type:")[-1].strip() if code == 0 else f"error {err}"
        if expected:
            check(got == expected, f"{name} is recognised as {got}, expected {expected}")
        else:
            check(not got.startswith("application/x-calderix"), f"{name} is recognised as {got}")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24]) if head[:8] == b"\x89PNG\r\n\x1a\n" else None


# The PNG icons the build drew, when the build made them.
from packaging_support import BUILD  # noqa: E402

icons = os.path.join(BUILD, "icons")
check(os.path.isdir(icons), "the build drew the PNG icons (target icons)")
if os.path.isdir(icons):
    for size in (16, 24, 32, 48, 64, 128, 256):
        path = os.path.join(icons, f"{size}x{size}", "calderix.png")
        check(png_size(path) == (size, size), f"{path} is a {size} x {size} PNG")
finish("desktop files")
