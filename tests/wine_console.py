"""The Windows program on a console: run under Wine on a pseudo-terminal, which
Wine turns into a console of the program's own. The Japanese texts must show
as text (written wide, whatever the code page), and since no other Windows
process shares that console, the program must wait for Enter before it ends.

usage: wine_console.py WINE_RUN PROGRAM GENERATOR
"""
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

wine_run, program, generator = sys.argv[1:4]


# The sample disc onto the emptied test drive.
drive = subprocess.run([wine_run, "--test-drive"], check=True, capture_output=True,
                       text=True).stdout.strip()
for name in os.listdir(drive):
    path = os.path.join(drive, name)
    shutil.rmtree(path) if os.path.isdir(path) and not os.path.islink(path) else os.remove(path)
subprocess.run([wine_run, generator, "W:\\"], check=True)

out = tempfile.mkdtemp(prefix="vv-console-")
pid, fd = pty.fork()
if pid == 0:
    os.environ["LANG"] = "C.UTF-8"
    os.chdir(out)
    os.execv(wine_run, [wine_run, program])

screen = b""


def read_until(pattern, seconds):
    global screen
    end = time.time() + seconds
    while time.time() < end:
        # The console draws blanks as cursor moves; put them back, drop the rest.
        text = re.sub(rb"\x1b\[(\d*)C", lambda m: b" " * int(m.group(1) or 1), screen)
        text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", text).decode("utf-8", "replace")
        if pattern in text:
            return text
        ready, _, _ = select.select([fd], [], [], 0.2)
        if ready:
            try:
                screen += os.read(fd, 4096)
            except OSError:
                break
    sys.exit("never saw %r; the screen shows:\n%s" % (pattern, screen.decode("utf-8", "replace")))


read_until("drive letter >", 120)
# Wine's console takes the terminal into raw mode when it starts to read; a key
# typed before that would arrive as a line feed, not as Enter.
time.sleep(2)
os.write(fd, b"w\r")
text = read_until("Press Enter to close this window.", 60)
for want in ("ゲームディスクが入っているドライブ名を入力して下さい。", "Success > LAST"):
    if want not in text:
        sys.exit("missing %r in:\n%s" % (want, text))
time.sleep(1)
done, _ = os.waitpid(pid, os.WNOHANG)
if done != 0:
    sys.exit("the program ended without waiting for Enter")
os.write(fd, b"\r")
end = time.time() + 30
while time.time() < end:
    done, status = os.waitpid(pid, os.WNOHANG)
    if done:
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit("exit status %d" % os.waitstatus_to_exitcode(status))
        wavs = sorted(os.listdir(out))
        shutil.rmtree(out)
        if len(wavs) != 11:
            sys.exit("WAV files written: %s" % wavs)
        break
    try:
        os.read(fd, 4096)
    except OSError:
        pass
    time.sleep(0.1)
else:
    sys.exit("the program did not end after Enter")

# With the reply on a pipe the console is not the user's to answer: no wait.
reply_r, reply_w = os.pipe()
os.write(reply_w, b"w\n")
os.close(reply_w)
out = tempfile.mkdtemp(prefix="vv-console-")
pid, fd = pty.fork()
if pid == 0:
    os.dup2(reply_r, 0)
    os.chdir(out)
    os.execv(wine_run, [wine_run, program])
os.close(reply_r)
screen = b""
read_until("Success > LAST", 120)
end = time.time() + 30
while time.time() < end:
    done, status = os.waitpid(pid, os.WNOHANG)
    if done:
        if "Press Enter" in screen.decode("utf-8", "replace"):
            sys.exit("asked for Enter with the reply on a pipe")
        shutil.rmtree(out)
        print("console texts shown, Enter awaited only with the reply typed on the console")
        sys.exit(0)
    try:
        screen += os.read(fd, 4096)
    except OSError:
        pass
    time.sleep(0.1)
sys.exit("the program did not end with the reply on a pipe")
