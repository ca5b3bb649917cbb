"""`cmake --install` lays out a working program: run it from the install
prefix, moved to another folder, with nothing of the build tree in reach."""
import os
import shutil
import signal
import subprocess
import time

from packaging_support import BUILD, SOURCE, check, check_cli_runs, clean_env, finish, project_version, run, scratch

with scratch() as d:
    prefix = os.path.join(d, "prefix")
    code, out, err = run(["cmake", "--install", BUILD, "--prefix", prefix])
    check(code == 0, f"cmake --install failed: {err}")
    program = os.path.join(prefix, "lib", "calderix")
    layout = [
        "lib/calderix/calderix", "lib/calderix/calderix-cli",
        "lib/calderix/Lib/Quillet.so", "lib/calderix/Lib/Single/Envela.so", "lib/calderix/Lib/BandScan/Analytix.so",
        "lib/calderix/Langs/English.txt", "lib/calderix/Langs/Russian.txt",
        "share/applications/calderix.desktop", "share/mime/packages/calderix.xml",
        "share/icons/hicolor/scalable/apps/calderix.svg", "share/icons/hicolor/48x48/apps/calderix.png",
        "share/icons/hicolor/256x256/apps/calderix.png",
        "share/doc/calderix/LICENSE", "share/doc/calderix/copyright", "share/doc/calderix/THIRD-PARTY-NOTICES",
        "include/calderix/Exports.h",
    ]
    for rel in layout:
        check(os.path.isfile(os.path.join(prefix, rel)), f"installed: {rel}")
    for name in ("calderix", "calderix-cli"):
        link = os.path.join(prefix, "bin", name)
        check(os.path.islink(link) and os.readlink(link) == f"../lib/calderix/{name}",
              f"bin/{name} is a relative link into lib/calderix")
    # A plug-in compiles against the installed contract header alone, in C and C++.
    plugin = os.path.join(SOURCE, "tests", "plugins", "ContractDrift.c")
    for compiler, lang in (("cc", "c"), ("c++", "c++")):
        code, out, err = run([compiler, "-x", lang, "-fsyntax-only", "-DDRIFT=0",
                              "-I" + os.path.join(prefix, "include"), plugin])
        check(code == 0, f"a plug-in compiles as {lang} against the installed header: {err}")
    # The simulated instrument stays out of a production install.
    found = [os.path.join(r, f) for r, _, fs in os.walk(prefix) for f in fs if f.startswith("Tarnwire")]
    check(not found, f"no simulated instrument installed: {found}")
    # Nothing points back into the build tree.
    for exe in ("calderix", "calderix-cli"):
        code, out, _ = run(["readelf", "-d", os.path.join(program, exe)])
        check(BUILD not in out, f"{exe} carries no run path into the build tree")

    # Move the installed tree, as onto another machine, and run it there.
    moved = os.path.join(d, "elsewhere", "opt")
    shutil.copytree(prefix, moved, symlinks=True)
    shutil.rmtree(prefix)
    home = os.path.join(d, "home")
    work = os.path.join(d, "work")
    os.makedirs(home)
    os.makedirs(work)
    env = clean_env(home)
    info = check_cli_runs(moved, work, env, "installed")
    # The summary's labels come from the installed English language file.
    with open(os.path.join(moved, "lib", "calderix", "Langs", "English.txt"), encoding="utf-8") as f:
        english = f.read()
    check("1 configuration" in info, f"info reads the configuration back: {info[:200]}")
    label = "Probe frequency"
    check(label in english and label in info, "info labels the values with the installed language file's texts")
    code, out, err = run([os.path.join(moved, "bin", "calderix"), "--version"], cwd=work, env=env)
    check(out.strip() == "calderix " + project_version(), f"installed calderix --version: {out!r} {err!r}")

    # The desktop program starts offscreen from the moved tree and keeps running.
    p = subprocess.Popen([os.path.join(moved, "bin", "calderix")], cwd=work, env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    time.sleep(3)
    alive = p.poll() is None
    if alive:
        p.send_signal(signal.SIGTERM)
    out, err = p.communicate(timeout=20)
    check(alive, f"the installed calderix started and kept running: {err}")
    check(os.path.isfile(os.path.join(home, ".config", "Orvane", "Calderix.conf")),
          "the program kept its settings in the scratch home")
finish("install")
