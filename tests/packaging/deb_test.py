"""The Debian package: built by cpack, named calderix_<version>_amd64.deb, with
its library dependencies computed, installed into a scratch root with
`dpkg -x`, and calderix-cli run from there."""
import glob
import os
import re

from packaging_support import BIN, BUILD, check, check_cli_runs, clean_env, finish, project_version, run, scratch

version = project_version()
with scratch() as d:
    out_dir = os.path.join(d, "out")
    code, out, err = run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out_dir])
    check(code == 0, f"cpack failed: {out[-2000:]}{err[-2000:]}")
    debs = glob.glob(os.path.join(out_dir, "*.deb"))
    check([os.path.basename(p) for p in debs] == [f"calderix_{version}_amd64.deb"], f"package file: {debs}")
    if debs:
        deb = debs[0]
        code, depends, err = run(["dpkg-deb", "-f", deb, "Depends"])
        depends = depends.strip()
        depends_names = {d.strip().split()[0] for d in depends.split(",") if d.strip()}
        # Computed from the binaries: every library a packaged binary needs
        # comes with the package that holds it.
        code, out, err = run(["dpkg", "-x", deb, os.path.join(d, "probe")])
        needed = set()
        for r, _, files in os.walk(os.path.join(d, "probe")):
            for f in files:
                path = os.path.join(r, f)
                if os.path.islink(path):
                    continue
                code, dyn, _ = run(["readelf", "-d", path])
                needed |= set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dyn))
        check(any(n.startswith("libQt6Widgets") for n in needed) and "libfftw3.so.3" in needed,
              f"the probe found the programs' libraries: {sorted(needed)}")
        for lib in sorted(needed):
            code, owner, _ = run(["dpkg", "-S", lib])
            owners = {line.split(":")[0] for line in owner.splitlines() if lib in line}
            check(owners & depends_names, f"Depends names the package of {lib} ({sorted(owners)}): {depends}")
        for package in ("libqt6widgets6", "libfftw3-double3", "libudev1", "qt6-qpa-plugins"):
            check(package in depends_names, f"Depends names {package}: {depends}")
        code, listing, err = run(["dpkg-deb", "-c", deb])
        check("./usr/lib/calderix/calderix" in listing and "./usr/lib/calderix/Lib/Quillet.so" in listing,
              "the programs and their libraries are in /usr/lib/calderix")
        check("Tarnwire" not in listing, "no simulated instrument in the package")
        check("./usr/share/doc/calderix/copyright" in listing, "the package carries its copyright file")
        check("./usr/include/calderix/Exports.h" in listing, "the package carries the plug-in contract header")
        for page in ("calderix.1.gz", "calderix-cli.1.gz"):
            check(f"./usr/share/man/man1/{page}" in listing, f"the package carries the manual page {page}")
        check("./usr/share/doc/calderix/changelog.gz" in listing, "the package carries its changelog")

        # The manual pages say what the programs' --help says, line by line.
        import gzip
        for program in ("calderix", "calderix-cli"):
            code, help_text, _ = run([os.path.join(BIN, program), "--help"], env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
            check(code == 0 and help_text.startswith(program + " - "), f"{program} --help: {help_text[:200]!r}")
            code, _, _ = run(["dpkg", "-x", deb, os.path.join(d, "man")])
            with gzip.open(os.path.join(d, "man", "usr", "share", "man", "man1", program + ".1.gz"), "rt", encoding="utf-8") as f:
                page = f.read().replace("\\-", "-").replace("\\e", "\\")
            missing = [line for line in help_text.splitlines()[1:] if line.strip() and line not in page]
            check(not missing, f"{program}.1 carries every line of its help: missing {missing[:3]}")

        # Debian's own checker finds no error and no warning in the package.
        code, out, err = run(["lintian", "--no-tag-display-limit", "--fail-on", "error,warning", deb])
        findings = [line for line in out.splitlines() if line[:2] in ("E:", "W:")]
        check(code == 0 and not findings, f"lintian: {findings or (out + err)[-2000:]}")

        root = os.path.join(d, "root")
        code, out, err = run(["dpkg", "-x", deb, root])
        check(code == 0, f"dpkg -x: {err}")
        home = os.path.join(d, "home")
        work = os.path.join(d, "work")
        os.makedirs(home)
        os.makedirs(work)
        env = clean_env(home)
        info = check_cli_runs(os.path.join(root, "usr"), work, env, "package")
        check("1 configuration" in info and "Probe frequency" in info,
              f"info reads the configuration back with the packaged language file: {info[:200]}")
        with open(os.path.join(root, "usr", "share", "doc", "calderix", "copyright"), encoding="utf-8") as f:
            copyright_text = f.read()
        check("GPL-3.0-or-later" in copyright_text and "FFTW" in copyright_text, "copyright names the licence and libraries")
finish("deb")
