"""Shared helpers of the install, package and desktop-file checks."""
import os
import re
import subprocess
import sys
import tempfile

SOURCE = os.environ.get("CALDERIX_SOURCE_DIR") or os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BIN = os.environ.get("CALDERIX_BIN_DIR") or os.path.join(SOURCE, "build", "bin")
BUILD = os.path.dirname(os.path.abspath(BIN))
PACKAGING = os.path.join(SOURCE, "packaging")

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def finish(name):
    if failures:
        print(f"{name}: {len(failures)} failure(s)")
        sys.exit(1)
    print(f"{name}: ok")


def run(args, **kw):
    """Runs a command; returns (exit code, stdout, stderr) as text with the
    line ends as the program wrote them."""
    p = subprocess.run(args, capture_output=True, **kw)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as f:
        m = re.search(r"project\(\s*Calderix\s+VERSION\s+([0-9.]+)", f.read())
    return m.group(1)


def scratch():
    return tempfile.TemporaryDirectory(prefix="calderix-pkg-")


def clean_env(home):
    """An environment that keeps the programs away from the user's own
    settings and from the build tree."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("CALDERIX_")}
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), QT_QPA_PLATFORM="offscreen")
    env.pop("LD_LIBRARY_PATH", None)
    return env


def check_cli_runs(prefix, work, env, label):
    """calderix-cli of an installed tree: --version, a default configuration
    written and read back with the texts of the installed language file."""
    cli = os.path.join(prefix, "bin", "calderix-cli")
    code, out, err = run([cli, "--version"], cwd=work, env=env)
    check(code == 0 and out.strip() == "calderix-cli " + project_version(), f"{label}: --version gave {out!r} {err!r}")
    code, out, err = run([cli, "defaults", "config"], cwd=work, env=env)
    check(code == 0 and out.startswith("CONFIG_VERSION:1\r\n"), f"{label}: defaults config failed: {err}")
    path = os.path.join(work, "default.ctf")
    with open(path, "w", newline="") as f:
        f.write(out)
    code, out, err = run([cli, "info", path], cwd=work, env=env)
    check(code == 0, f"{label}: info failed: {err}")
    return out
