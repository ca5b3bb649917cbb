"""Both programs print the version set once, in the project() line."""
import os

from packaging_support import BIN, check, clean_env, finish, project_version, run, scratch

version = project_version()
with scratch() as home:
    for program in ("calderix", "calderix-cli"):
        code, out, err = run([os.path.join(BIN, program), "--version"], env=clean_env(home))
        check(code == 0, f"{program} --version exits {code}: {err}")
        check(out == f"{program} {version}\n", f"{program} --version printed {out!r}, expected version {version}")
finish("version")
