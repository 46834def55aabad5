"""Reads every WAV file in a folder with Python's own wave module, an reader
independent of ours, and checks what a player would rely on."""
import pathlib
import sys
import wave

folder = pathlib.Path(sys.argv[1])
files = sorted(folder.glob("*.WAV"))
if not files:
    sys.exit("no WAV files in %s" % folder)
for path in files:
    with wave.open(str(path), "rb") as w:
        rate = 33000 if path.name.startswith("LAST_") else 11000
        if (w.getnchannels(), w.getsampwidth(), w.getframerate()) != (1, 2, rate):
            sys.exit("%s: %s" % (path.name, w.getparams()))
        frames = w.readframes(w.getnframes())
        if len(frames) != 2 * w.getnframes() or w.getnframes() == 0:
            sys.exit("%s: %d frames, %d bytes" % (path.name, w.getnframes(), len(frames)))
        if path.stat().st_size != 44 + len(frames):
            sys.exit("%s: size %d" % (path.name, path.stat().st_size))
print("%d WAV files read back" % len(files))
