"""The Windows program on a console: run under Wine on a pseudo-terminal, which
Wine turns into a console of the program's own. The Japanese texts must show
as text (written wide, whatever the code page), and since no other Windows
process shares that console, the program must wait for Enter before it ends.
A terminal closed while a WAV is being written leaves no temporary.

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


def empty(folder):
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        shutil.rmtree(path) if os.path.isdir(path) and not os.path.islink(path) else os.remove(path)


# The sample disc onto the emptied test drive.
drive = subprocess.run([wine_run, "--test-drive"], check=True, capture_output=True,
                       text=True).stdout.strip()
empty(drive)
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
        break
    try:
        screen += os.read(fd, 4096)
    except OSError:
        pass
    time.sleep(0.1)
else:
    sys.exit("the program did not end with the reply on a pipe")


def snd_file(voices, samples):
    """A voice file of one record at offset 0 with that many voices of that
    many 16-bit samples each."""
    head = bytes([0, 0x0C, 0, 0x30, 0, 0x3A, 0, 0x44, 0, 0x48]) + bytes(6)
    head += bytes(32) + bytes([0x39, 0x06, 0x3D, 0x19, 0x14, 0x60, 0x1B, 0x4C, 0x75, 0x2B]) + bytes(6)
    head += bytes(10) + bytes([voices - 1]) + bytes(3)
    table = b""
    at = 78 + 32 * voices
    for _ in range(voices):
        table += at.to_bytes(4, "big") + (samples - 1).to_bytes(4, "big") + bytes(24)
        at += 2 * samples
    return head + table + bytes(range(256)) * (voices * samples * 2 // 256)


# The terminal closed while a WAV is being written: under Wine the process
# ends on SIGHUP at once, and no handler of the program runs.
empty(drive)
with open(os.path.join(drive, "INTER01.SND"), "wb") as f:
    f.write(snd_file(4, 4 << 20))
wav_size = 44 + 2 * (4 << 20)
for attempt in range(3):
    out = tempfile.mkdtemp(prefix="vv-hang-up-")
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(out)
        os.execv(wine_run, [wine_run, program])
    screen = b""
    read_until("drive letter >", 120)
    time.sleep(2)
    os.write(fd, b"w\r")
    # Hung up while a temporary is less than half written, so that the end
    # comes while it is written (the moment between its close and its rename
    # is not what this shows).
    end = time.time() + 60
    seen = None
    while time.time() < end and seen is None:
        for e in os.scandir(out):
            try:
                if e.name.endswith(".tmp") and e.stat().st_size < wav_size // 2:
                    seen = e.name
            except OSError:
                pass
    os.close(fd)
    os.waitpid(pid, 0)
    if seen is None:
        sys.exit("no temporary was ever seen part-way")
    time.sleep(1)
    left = sorted(os.listdir(out))
    shutil.rmtree(out)
    if any(n.endswith(".tmp") for n in left):
        sys.exit("hang-up %d while %s was written left: %s" % (attempt + 1, seen, left))
os.remove(os.path.join(drive, "INTER01.SND"))

# A reason line in a console of code page 932 (a Japanese locale): written as
# text, as the program's own texts are, its Japanese path shows as itself and
# not as the bytes of another encoding read in 932.
if b"ja_JP.utf8" in subprocess.run(["locale", "-a"], capture_output=True).stdout:
    mapping = "C:\\ゲーム\\音声ディスク.iso"
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["LANG"] = "ja_JP.UTF-8"
        os.environ["LC_ALL"] = "ja_JP.UTF-8"
        os.environ["VELMORA_DRIVE_Q"] = mapping
        os.chdir(tempfile.gettempdir())
        os.execv(wine_run, [wine_run, program])
    screen = b""
    read_until("drive letter >", 120)
    time.sleep(2)
    os.write(fd, b"q\r")
    read_until("VELMORA_DRIVE_Q is %s, which does not exist" % mapping, 60)
    read_until("Press Enter to close this window.", 60)
    os.write(fd, b"\r")
    os.waitpid(pid, 0)
    shown_932 = "a reason line shown right in a 932 console, "
else:
    shown_932 = ""
print("console texts shown, " + shown_932 + "Enter awaited only with the reply typed on the "
      "console, no temporary left by a hang-up")
