#!/usr/bin/env python3
"""cmake --install puts in place what the installed README links, and the
README's uninstall line takes away every file it put there.

  install_test.py CMAKE BUILD_DIR

Installs BUILD_DIR under a prefix in a temporary folder (not with DESTDIR,
whose files the manifest names without it), checks that
every local link and picture of the installed README leads to an installed
file and that the manual is there, then runs the uninstall line on the
install's manifest and checks that no file is left. The build folder's own
manifest, a user's install's list, is put back after."""
import os
import re
import subprocess
import sys
import tempfile


def main():
    cmake, build = sys.argv[1], os.path.abspath(sys.argv[2])
    manifest = os.path.join(build, "install_manifest.txt")
    kept = open(manifest, "rb").read() if os.path.exists(manifest) else None
    try:
        return check(cmake, build, manifest)
    finally:
        if kept is None:
            if os.path.exists(manifest):
                os.remove(manifest)
        else:
            with open(manifest, "wb") as f:
                f.write(kept)


def check(cmake, build, manifest):
    problems = []
    with tempfile.TemporaryDirectory(prefix="vv-install-") as stage:
        env = {k: v for k, v in os.environ.items() if k != "DESTDIR"}
        prefix = os.path.join(stage, "usr")
        done = subprocess.run([cmake, "--install", build, "--prefix", prefix], env=env,
                              capture_output=True, text=True)
        if done.returncode != 0:
            print(done.stdout + done.stderr)
            return 1
        docdir = os.path.join(stage, "usr/share/doc/velmora-voice")
        readme = os.path.join(docdir, "README.md")
        text = open(readme, encoding="utf-8").read()
        text = re.sub(r"```.*?```", "", text, flags=re.S)
        for target in re.findall(r"\]\(([^)\s#]+)(?:#[^)\s]*)?\)", text):
            if re.match(r"^[a-z]+:", target):
                continue
            if not os.path.isfile(os.path.join(docdir, target)):
                problems.append(f"the installed README links {target}, which is not installed")
        man = os.path.join(stage, "usr/share/man/man1")
        if not any(n.startswith("velmora-voice.1") for n in os.listdir(man)):
            problems.append("no manual in share/man/man1")
        # The README's uninstall line.
        gone = subprocess.run(["sh", "-c", 'xargs rm < "$1"', "sh", manifest],
                              capture_output=True, text=True)
        if gone.returncode != 0:
            problems.append("the uninstall line failed: " + gone.stderr.strip())
        left = [os.path.relpath(os.path.join(d, f), stage)
                for d, _, files in os.walk(stage) for f in files]
        if left:
            problems.append("left after the uninstall line: " + ", ".join(sorted(left)))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
