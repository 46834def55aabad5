"""The README's demo command as a new user meets it: run in a UTF-8 terminal (a
pseudo-terminal here), the Japanese prompt must read as text and the reply S
must show right after "drive letter >". Run with its output into a pipe (as in
CI), the demo keeps the program's plain bytes: the Shift-JIS prompt, and no
echo of a reply.

usage: demo_terminal.py CMAKE BUILD_DIR [CONFIG]
"""
import os
import pty
import select
import subprocess
import sys
import time

cmake, build = sys.argv[1:3]
command = [cmake, "--build", build, "--target", "demo"]
if len(sys.argv) > 3 and sys.argv[3]:
    command += ["--config", sys.argv[3]]

env = dict(os.environ, LANG="C.UTF-8")
for name in ("LC_ALL", "LC_CTYPE", "VV_DEMO_ON_TERMINAL"):
    env.pop(name, None)

PROMPT = "ゲームディスクが入っているドライブ名を入力して下さい。"
failures = []


def check(ok, what, shown):
    if not ok:
        failures.append(f"{what}; it showed:\n{shown}")


# On a terminal.
pid, fd = pty.fork()
if pid == 0:
    os.execvpe(command[0], command, env)
screen = b""
deadline = time.monotonic() + 120
while time.monotonic() < deadline:
    ready, _, _ = select.select([fd], [], [], 5)
    if not ready:
        continue
    try:
        chunk = os.read(fd, 4096)
    except OSError:  # the terminal closes when the demo ends
        break
    if not chunk:
        break
    screen += chunk
_, status = os.waitpid(pid, 0)
shown = screen.decode("utf-8", "replace").replace("\r", "")
check(os.waitstatus_to_exitcode(status) == 0, "the demo failed on a terminal", shown)
check(PROMPT in shown, "the prompt is not readable in a UTF-8 terminal", shown)
check("drive letter >S\n" in shown, "the reply does not show after the prompt", shown)
check("Success > LAST\n" in shown, "the run did not go through", shown)

# Into a pipe.
piped = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT)
plain = piped.stdout.decode("utf-8", "replace")
check(piped.returncode == 0, "the demo failed into a pipe", plain)
check(PROMPT.encode("cp932") in piped.stdout, "the piped demo lost the Shift-JIS bytes", plain)
check(b"drive letter >\n" in piped.stdout, "the piped demo shows a reply", plain)

for f in failures:
    print(f, file=sys.stderr)
sys.exit(1 if failures else 0)
