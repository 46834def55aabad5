#!/usr/bin/env python3
"""The commands of the documentation, every one known and run.

The README, the pages under doc/ and the manual's examples are read for the
commands they give: fenced blocks (```sh for a shell, ```bat for a Windows
console, ```text for output, which is not run), inline code that starts with
a command, and the manual's .EX blocks. COMMANDS below says for each block how
it is run.

  doc_commands.py --check
      every command of the pages is in COMMANDS and every entry of COMMANDS is
      still in a page; what COMMANDS gives to CI is in .ci/run as written; every
      link between the pages leads to a page and a heading that exist.
  doc_commands.py --run [--keep] [--again DIR] [--only TEXT]
      runs the blocks in a fresh copy of the sources, with a home folder of its
      own, in the order of COMMANDS, as written (a block is one shell script:
      what one line does, such as a cd, holds for the next). Blocks that need
      root, a drive or Wine run where those are at hand and are reported as not
      run elsewhere, with the reason. Exit status 0 when every block that ran
      did what it should. --keep keeps the temporary folder, --again runs in
      one kept before (no fresh copy), --only runs the blocks holding TEXT.

The ways a block is run ("how"):
  run      here, as any user;
  ci       by .ci/run, which holds it as written;
  root     here when root (a loop device stands in for the drive /dev/sr0);
  system   here when root and VV_DOC_SYSTEM=1 (CI sets it): it changes the
           system (packages, a mount under /media), and what it changed is
           undone after;
  wine     here under Wine, when Wine is installed and VV_DOC_WINDOWS_ZIP names
           the Windows zip, which is unzipped into C:\\ as it is (its one folder
           is C:\\velmora-voice);
  mention  not a command line but a tool named with its options in the text.
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

SRC = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The sample disc's voice files, which every run on it lists with its lines.
SAMPLE_LINES = ["Success > INTER01", "Success > LAST"]


# Each entry: the block as the pages hold it (its command lines joined by a
# newline), and how it runs. Optional keys:
#   reply     what is typed at every prompt of it, without end (by yes(1), so
#             that each run of the program in the block finds its own line);
#             without one, standard input is /dev/null;
#   env       variables set for it (values may name {home}, {src}, {disc},
#             {iso}); LANG=C.UTF-8 and HOME are always set;
#   status    the exit status it must end with (default 0);
#   expect    texts its output must hold (stdout and stderr, decoded from
#             Shift-JIS where it is not UTF-8);
#   fixture   what must be there before it: "disc" the sample disc in
#             ~/game-disc, "rips" the sample disc's rips in ~/rips, "voices"
#             ~/voices with a WAV of the sample disc in it;
#   undo      a shell command run after it, whatever it did;
#   after     a block that must have run before it, as it did;
#   stand_in  what runs instead where the kernel lacks its needs_fs;
#   runs      how many runs of the program on the sample disc it holds, each
#             of which must end with its "Success > LAST" (default 1 where it
#             expects SAMPLE_LINES);
#   wavs      the folder (a glob; {drive_c} is Wine's C:) where its WAVs must
#             land: LAST_01.WAV is made new there;
#   setup     a shell command run before it, in the sources, which must succeed;
#   utf8      its output must be UTF-8 as it is (not only once decoded);
#   verify    a shell command that must succeed after it (before undo);
#   needs     a program it needs; needs_fs a file system the kernel must have;
#   why       for ci and mention entries, or a note.
COMMANDS = [
    # The build, first: everything after needs the program.
    ("cmake -S . -B build && cmake --build build --target demo",
     dict(how="run", expect=SAMPLE_LINES + ["WAV files are in"], wavs="{src}/build/demo/wav")),
    ("LANG=C.UTF-8 cmake --build build --target demo",
     dict(how="run", expect=["ドライブ名を入力して下さい", "Success > LAST"])),
    ("cmake --build build --target demo | iconv -f CP932 -t UTF-8",
     dict(how="run", expect=["ドライブ名を入力して下さい", "Success > LAST"], utf8=True,
          why="its output must be UTF-8 as it reaches the user")),
    ("man ./build/velmora-voice.1",
     dict(how="run", env={"MANPAGER": "cat"}, expect=["velmora-voice"], needs="man")),
    ("cd build/demo/wav\n"
     "echo S | VELMORA_DRIVE_S=../disc ../../velmora-voice | iconv -f CP932 -t UTF-8",
     dict(how="run", expect=["ゲームディスク"] + SAMPLE_LINES)),
    ("sox --i build/demo/wav/LAST_01.WAV",
     dict(how="run", expect=["Channels       : 1", "Sample Rate    : 33000"])),
    ("cmake -S . -B build && cmake --build build\ncmake --install build",
     dict(how="run", env={"DESTDIR": "{home}/stage"},
          why="DESTDIR stages the install in the home folder; the blocks after "
              "run the program from there, as installed")),
    ("build/make-sample-disc ~/sample-disc\nbuild/make-sample-disc --help",
     dict(how="run", expect=["usage: make-sample-disc"])),
    ("build/make-raw-image --help", dict(how="run", expect=["usage: make-raw-image"])),
    ("ctest --test-dir build -V -R WavCommit.AnEarlierFileThatMayNotBeReplacedStays",
     dict(how="run", expect=["WavCommit.AnEarlierFileThatMayNotBeReplacedStays"])),
    ("ctest --test-dir build -V -R NAME",
     dict(how="run", status=None,
          why="NAME stands for a test's name; the block above runs it with one")),

    # The program, as installed, in the folder the WAVs go in.
    ("LANG=C.UTF-8 velmora-voice",
     dict(how="run", fixture="disc", reply="D", env={"VELMORA_DRIVE_D": "{disc}"},
          expect=["ドライブ名を入力して下さい"] + SAMPLE_LINES)),
    ("echo D | VELMORA_DRIVE_D=~/game-disc velmora-voice | iconv -f CP932 -t UTF-8",
     dict(how="run", fixture="disc", expect=["ゲームディスク"] + SAMPLE_LINES)),
    ("cmake -S . -B build && cmake --build build --target sample-rips\n"
     "mkdir -p ~/rips && cp build/sample-rips/voices.* ~/rips/",
     dict(how="run", verify="cd ~/rips && test -s voices.iso && test -s voices.bin && test -s voices.cue")),
    ("mkdir -p ~/voices && cd ~/voices\n"
     "VELMORA_DRIVE_D=~/rips/voices.iso velmora-voice\n"
     "VELMORA_DRIVE_D=~/rips/voices.cue velmora-voice",
     dict(how="run", reply="D", expect=SAMPLE_LINES, runs=2, wavs="{home}/voices",
          after="cmake -S . -B build && cmake --build build --target sample-rips\n"
                "mkdir -p ~/rips && cp build/sample-rips/voices.* ~/rips/",
          why="on the rips the block before made")),
    ("cd ~/voices\n"
     "VELMORA_DRIVE_D=\"$HOME/rips/Voice Disc.cue\" velmora-voice\n"
     "VELMORA_DRIVE_D=~/rips/voices.iso velmora-voice\n"
     "VELMORA_DRIVE_D=~/rips/voices.mds velmora-voice",
     dict(how="run", fixture="rips", reply="D", expect=SAMPLE_LINES, runs=3,
          wavs="{home}/voices")),
    ("VELMORA_DRIVE_D=~/rips/voices.cue velmora-voice\n"
     "VELMORA_DRIVE_D=~/rips/voices.iso velmora-voice",
     dict(how="run", fixture="rips", reply="D", expect=SAMPLE_LINES, runs=2)),
    ("play LAST_01.WAV\nsox LAST_01.WAV -r 44100 LAST_01-44k.WAV",
     dict(how="run", fixture="voices", cwd="{home}/voices", env={"AUDIODEV": "null"},
          why="ALSA's null device stands in for a sound card")),
    ("man velmora-voice",
     dict(how="run", env={"MANPATH": "{home}/stage/usr/local/share/man", "MANPAGER": "cat"},
          expect=["velmora-voice"], needs="man")),

    # The drive itself: as root, a read-only loop device on the sample disc's
    # ISO stands in for /dev/sr0.
    ("mkdir -p ~/voices && cd ~/voices\nVELMORA_DRIVE_D=/dev/sr0 velmora-voice",
     dict(how="root", fixture="rips", reply="D", expect=SAMPLE_LINES, wavs="{home}/voices")),
    ("loop=$(losetup -r -f --show ~/rips/voices.iso)\n"
     "VELMORA_DRIVE_D=\"$loop\" velmora-voice\n"
     "losetup -d \"$loop\"",
     dict(how="root", fixture="rips", reply="D", expect=SAMPLE_LINES, cwd="{home}/voices",
          wavs="{home}/voices")),
    ("mkdir -p /media/cdrom && mount -o ro /dev/sr0 /media/cdrom",
     dict(how="system", fixture="rips", needs_fs="iso9660",
          stand_in="mkdir -p /media/cdrom && mount --bind -o ro {disc} /media/cdrom",
          why="the blocks after read it; where the kernel has no ISO 9660 driver (as in "
              "many containers) a read-only bind mount of the disc's folder stands in")),
    ("mkdir -p ~/voices && cd ~/voices\nVELMORA_DRIVE_D=/media/cdrom velmora-voice",
     dict(how="system", reply="D", expect=SAMPLE_LINES, wavs="{home}/voices",
          after="mkdir -p /media/cdrom && mount -o ro /dev/sr0 /media/cdrom")),
    ("VELMORA_DRIVE_D=/media/cdrom velmora-voice",
     dict(how="system", reply="D", expect=SAMPLE_LINES,
          after="mkdir -p /media/cdrom && mount -o ro /dev/sr0 /media/cdrom",
          undo="mountpoint -q /media/cdrom && umount /media/cdrom; rmdir /media/cdrom",
          why="the last to read the mounted disc: it is unmounted after")),

    # Packages.
    ("apt-get install cmake g++ libgtest-dev genisoimage python3",
     dict(how="system", why="CI has installed them: this checks that the names are right")),
    ("apt-get install cmake g++ libgtest-dev genisoimage",
     dict(how="system", why="the same, as the development page gives it")),
    ("(cd build && cpack -G DEB)",
     dict(how="run", expect=["velmora-voice_"])),
    ("apt install ./build/velmora-voice_*.deb",
     dict(how="system", after="(cd build && cpack -G DEB)", fixture="disc",
          verify="echo D | VELMORA_DRIVE_D={disc} /usr/bin/velmora-voice | grep -a 'Success > LAST'",
          why="the package the block before made, installed; the README's line below removes it")),
    ("apt remove velmora-voice",
     dict(how="system", after="apt install ./build/velmora-voice_*.deb", reply="y",
          verify="! dpkg -s velmora-voice >/dev/null 2>&1 && ! test -e /usr/bin/velmora-voice",
          undo="dpkg -s velmora-voice >/dev/null 2>&1 && apt-get remove -y -q velmora-voice >/dev/null",
          why="the package installed just before, removed")),
    ("xargs rm < build/install_manifest.txt",
     dict(how="run", setup="cmake --install build --prefix {home}/uninstall",
          verify="test -d {home}/uninstall && test -z \"$(find {home}/uninstall -type f)\"",
          why="on an install of its own under a prefix in the home folder, whose files it must "
              "all take away (the staged install the blocks above run stays)")),

    # Windows, under Wine, from the zip CI made.
    ("C:\\velmora-voice\\demo.bat",
     dict(how="wine", expect=SAMPLE_LINES + ["The WAV files in", "LAST_02.WAV"],
          wavs="{drive_c}/velmora-voice/demo-wavs",
          why="the demo, from the zip alone: it makes the sample disc and reads it")),
    ("set PATH=%PATH%;C:\\velmora-voice\n"
     "if not exist \"%USERPROFILE%\\voices\" mkdir \"%USERPROFILE%\\voices\"\n"
     "cd /d \"%USERPROFILE%\\voices\"\n"
     "velmora-voice.exe",
     dict(how="wine", reply="D", env={"VELMORA_DRIVE_D": "C:\\rips\\voices.iso"},
          wavs="{drive_c}/users/*/voices",
          expect=SAMPLE_LINES, why="drive D is the sample disc's ISO, as a user's CD drive")),
    ("cd /d \"%USERPROFILE%\\voices\"\n"
     "set VELMORA_DRIVE_D=C:\\rips\\Voice Disc.cue\n"
     "velmora-voice.exe\n"
     "set VELMORA_DRIVE_D=C:\\rips\\voices.iso\n"
     "velmora-voice.exe",
     dict(how="wine", reply="D", expect=SAMPLE_LINES, runs=2, wavs="{drive_c}/users/*/voices",
          console="set PATH=%PATH%;C:\\velmora-voice",
          why="velmora-voice.exe on the PATH, as the block before sets it in the same console")),

    # Run by CI as written.
    ("cmake -S . -B build && cmake --build build --parallel \"$(nproc)\" && ctest --test-dir "
     "build --parallel \"$(nproc)\" --output-on-failure --no-tests=error",
     dict(how="ci", why="the README's test command; it runs this check, so not from here")),
    ("tools/codecs/build-codecs.sh mingw\n"
     "cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake && cmake --build build-win",
     dict(how="ci")),
    ("(cd build-win && cpack -G ZIP)", dict(how="ci")),
    ("ctest --test-dir build-win --parallel \"$(nproc)\" --output-on-failure --no-tests=error",
     dict(how="ci")),
    ("localedef -i ja_JP -f UTF-8 ja_JP.UTF-8", dict(how="ci")),
    ("tools/codecs/build-codecs.sh emscripten\n"
     "emcmake cmake -S . -B build-web && cmake --build build-web", dict(how="ci")),
    ("tools/codecs/build-codecs.sh mingw\ntools/codecs/build-codecs.sh emscripten",
     dict(how="ci")),
    ("PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund\n"
     "node tests/web/zip_test.mjs\n"
     "node tests/web/page_test.mjs build build-web/site --browser chromium --big\n"
     "node tests/web/page_test.mjs build build-web/site --browser firefox --big\n"
     "node tests/web/page_shots.mjs build build-web/site build-web/shots\n"
     "node tests/web/page_shots.mjs build build-web/site build-web/shots --browser firefox\n"
     "node tests/web/a11y_test.mjs build build-web/site --browser chromium\n"
     "node tests/web/a11y_test.mjs build build-web/site --browser firefox\n"
     "node tests/web/i18n_test.mjs\n"
     "node tests/web/site_test.mjs build build-web/site", dict(how="ci")),
    ("npx tsc -p web\nnpx tsc -p web/tsconfig.worker.json", dict(how="ci")),
    ("node bench/web_bench.mjs build build-web/site --mib 20 --only image\n"
     "node bench/web_bench.mjs build build-web/site --mib 20 --only image --browser firefox", dict(how="ci")),
    (".ci/run", dict(how="ci", is_ci=True, why="CI itself")),
    ("./build/bench/vv_bench --benchmark_min_time=0.01\nbench/whole_run.sh --tiny build",
     dict(how="ci")),
    ("bench/chd_run.sh --tiny build", dict(how="ci")),
    ("bench/chd_run.sh [--tiny] [--mib N] [BUILD_DIR]", dict(how="mention", why="its synopsis; CI runs it")),
    ("cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVV_WERROR=ON -DVV_SANITIZE=ON "
     "-DVV_PORTABLE_SEARCH=ON -DVV_BENCH=OFF\n"
     "cmake --build build-asan -j \"$(nproc)\"\n"
     "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 "
     "ctest --test-dir build-asan --output-on-failure --no-tests=error -j \"$(nproc)\"",
     dict(how="ci")),
    ("cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ "
     "-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVV_WERROR=ON -DVV_FUZZ=ON -DVV_TESTS=OFF -DVV_BENCH=OFF\n"
     "cmake --build build-fuzz -j \"$(nproc)\"\n"
     "corpus=$(mktemp -d)\n"
     "(cd build-fuzz && ./fuzz/voice_bank_fuzz -max_total_time=40 -max_len=8192 -timeout=10 "
     "-print_final_stats=1 \"$corpus\" fuzz/seeds)\n"
     "rm -rf \"$corpus\"\n"
     "corpus=$(mktemp -d)\n"
     "(cd build-fuzz && ./fuzz/disc_image_fuzz -max_total_time=40 -max_len=200000 -timeout=10 "
     "-print_final_stats=1 \"$corpus\" fuzz/disc-seeds)\n"
     "rm -rf \"$corpus\"",
     dict(how="ci")),
    ("python3 tests/doc_commands.py --run", dict(how="ci", why="this runner, run by CI")),
    ("bench/whole_run.sh [BUILD_DIR]", dict(how="mention", why="its synopsis; CI runs it")),

    # Tools named with their options, no command line.
    ("genisoimage -M", dict(how="mention")),
    ("velmora-voice.exe 2> reasons.txt",
     dict(how="mention", why="where the reasons go; tests/windows_e2e_test.cc reads them so")),
    ("chdman extractcd", dict(how="mention")),
    ("apt-get source", dict(how="mention", why="what tools/codecs/build-codecs.sh runs")),
    ("chdman createcd", dict(how="mention")),
    ("chdman createcd -op", dict(how="mention")),
    ("chdman copy -i child.chd -ip parent.chd -o whole.chd",
     dict(how="mention", why="a CHD's parent, which the tests do not keep")),
    ("chdman copy -i old.chd -o new.chd",
     dict(how="mention", why="a chdman of before 0.146, which CI does not have")),
]

# An inline code span is a command when it starts (after any VAR=value) with
# one of these.
COMMAND_WORDS = {
    "apt", "apt-get", "aplay", "bchunk", "cd", "chdman", "cmake", "cpack", "ctest", "dpkg",
    "echo", "emcmake", "genisoimage", "git", "iconv", "isoinfo", "localedef", "losetup", "make",
    "man", "mkdir", "mount", "node", "npm", "play", "python3", "sox", "sudo", "velmora-voice",
    "velmora-voice.exe", "wine", "wine64", "xargs", "xorriso",
}
COMMAND_PREFIXES = ("build/", "./build/", "build-", "bench/", "fuzz/", ".ci/", "tests/", "tools/")

HOW = {"run", "ci", "root", "system", "wine", "mention"}


def pages():
    paths = [os.path.join(SRC, "README.md")] + sorted(glob.glob(os.path.join(SRC, "doc", "*.md")))
    return paths + [os.path.join(SRC, "doc", "velmora-voice.1.in")]


def logical_lines(text):
    """The command lines of a block: continuations joined, blanks and
    comment lines left out."""
    out, cur = [], ""
    for line in text.split("\n"):
        if line.endswith("\\"):
            cur += line[:-1].rstrip() + " "
            continue
        line = (cur + line.strip()).strip()
        cur = ""
        if line and not line.startswith("#"):
            out.append(line)
    return out


def is_command(span):
    words = span.lstrip("(").split()
    if len(words) < 2:
        return False
    while words and re.match(r"^[A-Z_][A-Z0-9_]*=\S*$", words[0]):
        words = words[1:]
    if not words:
        return False
    first = words[0]
    return first in COMMAND_WORDS or first.startswith(COMMAND_PREFIXES)


def roff_text(line):
    return line.replace("\\-", "-").replace("\\e", "\\").replace("\\&", "")


def blocks_of(path):
    """(kind, text, line number) of every command block of one page, and the
    problems found reading it."""
    found, problems = [], []
    text = open(path, encoding="utf-8").read()
    lines = text.split("\n")
    rel = os.path.relpath(path, SRC)
    if path.endswith(".1.in"):
        inside = None
        for n, line in enumerate(lines, 1):
            if line == ".EX":
                inside = (n, [])
            elif line == ".EE" and inside:
                found.append(("sh", "\n".join(logical_lines("\n".join(inside[1]))), inside[0]))
                inside = None
            elif inside:
                inside[1].append(roff_text(line))
        return found, problems
    fence = None
    prose = []  # (line number, line) outside the fences
    for n, line in enumerate(lines, 1):
        m = re.match(r"^(\s*)```(.*)$", line)
        if m and fence is None:
            info = m.group(2).strip().split()
            kind = info[0] if info else ""
            if kind not in ("sh", "bat", "text"):
                problems.append(f"{rel}:{n}: a fenced block says sh, bat or text, not {kind!r}")
            fence = (kind, n, [])
            continue
        if m and fence is not None:
            kind, start, body = fence
            if kind in ("sh", "bat"):
                found.append((kind, "\n".join(logical_lines("\n".join(body))), start))
            fence = None
            continue
        if fence is not None:
            fence[2].append(line)
            continue
        if re.match(r"^ {4,}\S", line) and (n == 1 or lines[n - 2].strip() == ""):
            # An indented code block would hold commands this check never sees.
            problems.append(f"{rel}:{n}: an indented code block; fence it as sh, bat or text")
        prose.append((n, line))
    if fence is not None:
        problems.append(f"{rel}:{fence[1]}: a fenced block that never ends")
    # A code span may go on over a line end (which it reads as a blank), so
    # the spans are taken from each paragraph as a whole.
    paragraph = []
    for n, line in prose + [(0, "")]:
        if line.strip():
            paragraph.append((n, line))
            continue
        text = " ".join(l for _, l in paragraph)
        for span in re.findall(r"`([^`]+)`", text):
            if is_command(span):
                found.append(("inline", " ".join(span.split()), paragraph[0][0]))
        paragraph = []
    return found, problems


def slug(heading):
    s = heading.strip().lower()
    s = re.sub(r"[^\w\- ]", "", s)
    return s.replace(" ", "-")


def check_links(path, problems):
    """Links between the pages lead to a file and, where they name one, a
    heading of it."""
    rel = os.path.relpath(path, SRC)
    text = open(path, encoding="utf-8").read()
    text = re.sub(r"```.*?```", "", text, flags=re.S)
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"^[a-z]+:", target):
            continue
        file, _, anchor = target.partition("#")
        dest = os.path.normpath(os.path.join(os.path.dirname(path), file)) if file else path
        if not os.path.exists(dest):
            problems.append(f"{rel}: a link to {target}, which is not there")
            continue
        if anchor and dest.endswith(".md"):
            heads = re.findall(r"^#+\s+(.*)$", open(dest, encoding="utf-8").read(), flags=re.M)
            if anchor not in {slug(h) for h in heads}:
                problems.append(f"{rel}: a link to {target}, whose page has no such heading")


def ci_text():
    text = open(os.path.join(SRC, ".ci", "run"), encoding="utf-8").read()
    return "\n".join(logical_lines(text))


def in_ci(command, ci):
    """Whether every line of the block is a command that .ci/run runs as
    written: a whole line of it, or a whole command within one."""
    for line in command.split("\n"):
        pattern = r"(^|[;&|(]\s*|\|\|\s*)" + re.escape(line) + r"\s*($|[;&|)])"
        if not re.search(pattern, ci, flags=re.M):
            return False
    return True


def collect():
    blocks, problems = [], []
    for path in pages():
        found, page_problems = blocks_of(path)
        problems += page_problems
        rel = os.path.relpath(path, SRC)
        blocks += [(kind, text, f"{rel}:{n}") for kind, text, n in found if text]
        if path.endswith(".md"):
            check_links(path, problems)
    return blocks, problems


def check():
    blocks, problems = collect()
    table = {}
    for text, rule in COMMANDS:
        if text in table:
            problems.append(f"COMMANDS lists twice: {text!r}")
        table[text] = rule
        if rule.get("how") not in HOW:
            problems.append(f"COMMANDS: {text!r} has no known way to run: {rule.get('how')!r}")
    seen = set()
    for kind, text, where in blocks:
        seen.add(text)
        if text not in table:
            problems.append(f"{where}: a command no test runs; add it to COMMANDS in "
                            f"tests/doc_commands.py:\n    {text!r}")
        elif (kind == "bat") != (table[text]["how"] == "wine"):
            problems.append(f"{where}: a {kind} block, which COMMANDS runs as {table[text]['how']}")
    for text, rule in COMMANDS:
        if text not in seen:
            problems.append(f"COMMANDS lists what no page holds any more: {text!r}")
    ci = ci_text()
    for text, rule in COMMANDS:
        if rule["how"] == "ci" and not rule.get("is_ci") and not in_ci(text, ci):
            problems.append(f"COMMANDS gives this to CI, but .ci/run does not run it as written:\n"
                            f"    {text!r}")
    # The README's test command is the one CI's step of that name runs.
    readme = sorted((int(where.split(":")[1]), text) for kind, text, where in blocks
                    if where.startswith("README.md:"))
    heading = open(os.path.join(SRC, "README.md"), encoding="utf-8").read().split("\n")
    at = next((n for n, line in enumerate(heading, 1) if line == "## Run the tests"), None)
    after = [text for n, text in readme if at and n > at]
    step = re.search(r'^step "the README\'s test command"\n(.*?)^step ', ci, flags=re.M | re.S)
    if not after or not step or not in_ci(after[0], step.group(1)) or \
            command_whose_why("the README's test command") != after[0]:
        problems.append("the README's test command (the first block under \"## Run the tests\") "
                        "is not the one CI runs as it: " + repr(after[0] if after else None))
    for p in problems:
        print(p)
    if not problems:
        counts = {}
        for text, rule in COMMANDS:
            counts[rule["how"]] = counts.get(rule["how"], 0) + 1
        print(f"{len(blocks)} command blocks in {len(pages())} pages, all known: " +
              ", ".join(f"{n} {how}" for how, n in sorted(counts.items())))
    return 1 if problems else 0


def command_whose_why(start):
    for text, rule in COMMANDS:
        if rule.get("why", "").startswith(start):
            return text
    return None


# Running.

def sh(command, **kw):
    return subprocess.run(["bash", "-c", command], **kw)


def fresh_copy(dest):
    """The sources as a clone holds them: the files git tracks, as they are
    in the working tree, or the whole tree without build folders."""
    listed = subprocess.run(["git", "-C", SRC, "ls-files", "-z"], capture_output=True)
    if listed.returncode == 0 and listed.stdout:
        for rel in listed.stdout.decode().split("\0"):
            if not rel or not os.path.lexists(os.path.join(SRC, rel)):
                continue
            os.makedirs(os.path.dirname(os.path.join(dest, rel)), exist_ok=True)
            shutil.copy2(os.path.join(SRC, rel), os.path.join(dest, rel), follow_symlinks=False)
    else:
        shutil.copytree(SRC, dest, dirs_exist_ok=True, symlinks=True,
                        ignore=shutil.ignore_patterns("build*", "node_modules", ".git"))


def decoded(data):
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("cp932", errors="replace")


def usable_cores():
    try:
        return len(os.sched_getaffinity(0)) or 1
    except (AttributeError, OSError):
        return os.cpu_count() or 1


class Runner:
    def __init__(self, root, windows_zip, again):
        self.root = root
        self.src = os.path.join(root, "velmora-voice")
        self.home = os.path.join(root, "home")
        self.windows_zip = windows_zip
        self.loop = None
        self.wine_prefix = None
        self.results = {}
        self.cleanup = []  # undo commands still owed, run at the end
        if not again:
            os.makedirs(self.home)
            fresh_copy(self.src)

    def env(self, extra):
        env = {k: v for k, v in os.environ.items() if not k.startswith("VELMORA_DRIVE_")}
        env.update(HOME=self.home, LANG="C.UTF-8")
        # The builds as written, in parallel as the README's own build is: one
        # job per core this process may run on (as nproc counts them), not
        # per core of the machine, which a CPU-limited one has fewer of.
        env.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", str(usable_cores()))
        env.pop("LC_ALL", None)
        env.pop("DESTDIR", None)
        stage_bin = os.path.join(self.home, "stage", "usr", "local", "bin")
        env["PATH"] = stage_bin + os.pathsep + env.get("PATH", "")
        for k, v in extra.items():
            env[k] = self.fill(v)
        return env

    def fill(self, v):
        return v.format(home=self.home, src=self.src, disc=os.path.join(self.home, "game-disc"),
                        iso=os.path.join(self.home, "rips", "voices.iso"))

    def tool(self, name):
        return os.path.join(self.src, "build", name)

    def fixture(self, name):
        disc = os.path.join(self.home, "game-disc")
        if not os.path.isdir(disc):
            subprocess.run([self.tool("make-sample-disc"), disc], check=True, capture_output=True)
        if name == "rips":
            rips = os.path.join(self.home, "rips")
            os.makedirs(rips, exist_ok=True)
            iso = os.path.join(rips, "voices.iso")
            # Each rip made where it is missing: a block may have made some
            # of them (the README's sample rips) before.
            if not os.path.exists(iso):
                subprocess.run(["genisoimage", "-quiet", "-J", "-o", iso, disc], check=True)
            for made, argv in (("Voice Disc.cue", [iso, os.path.join(rips, "Voice Disc.bin"),
                                                   os.path.join(rips, "Voice Disc.cue")]),
                               ("voices.cue", [iso, os.path.join(rips, "voices.bin"),
                                               os.path.join(rips, "voices.cue")]),
                               ("voices.mds", ["--alcohol", iso, rips, "voices"])):
                if not os.path.exists(os.path.join(rips, made)):
                    subprocess.run([self.tool("make-raw-image")] + argv, check=True)
        if name == "voices":
            voices = os.path.join(self.home, "voices")
            os.makedirs(voices, exist_ok=True)
            subprocess.run([self.tool("velmora-voice")], input=b"D\n", cwd=voices, check=True,
                           env=dict(self.env({}), VELMORA_DRIVE_D=disc), capture_output=True)
        os.makedirs(os.path.join(self.home, "voices"), exist_ok=True)

    def drive(self, text):
        """The block with a loop device on the sample disc's ISO in place of
        /dev/sr0, or the reason there is none."""
        if "/dev/sr0" not in text:
            return text, None
        if self.loop is None:
            iso = os.path.join(self.home, "rips", "voices.iso")
            made = subprocess.run(["losetup", "-r", "-f", "--show", iso], capture_output=True)
            if made.returncode != 0:
                return None, "no loop device: " + decoded(made.stderr).strip()
            self.loop = made.stdout.decode().strip()
        return text.replace("/dev/sr0", self.loop), None

    def wine(self):
        """The Wine to run with, its prefix made and the zip unzipped into
        C:\\velmora-voice, or the reason there is none."""
        wine = shutil.which("wine64") or shutil.which("wine")
        if wine is None and os.access("/usr/lib/wine/wine64", os.X_OK):
            wine = "/usr/lib/wine/wine64"
        if wine is None:
            return None, "Wine is not installed (Debian: wine64)"
        if not self.windows_zip:
            return None, "VV_DOC_WINDOWS_ZIP names no Windows zip"
        if self.wine_prefix is None:
            prefix = os.path.join(self.root, "wine")
            env = dict(self.env({}), WINEPREFIX=prefix, WINEDEBUG="-all",
                       WINEDLLOVERRIDES="mscoree,mshtml=")
            subprocess.run([wine, "wineboot", "-i"], env=env, capture_output=True)
            drive_c = os.path.join(prefix, "drive_c")
            # Unzipped into C:\ as the page says, nothing moved: its one
            # folder must be C:\velmora-voice by itself.
            shutil.unpack_archive(self.windows_zip, drive_c)
            shutil.copytree(os.path.join(self.home, "rips"), os.path.join(drive_c, "rips"),
                            dirs_exist_ok=True)
            self.wine_prefix = prefix
        return wine, None

    def run(self, text, rule):
        how = rule["how"]
        if how in ("ci", "mention"):
            return "known", rule.get("why", "run by .ci/run" if how == "ci" else "no command line")
        if how in ("root", "system") and os.geteuid() != 0:
            return "not run", "needs root"
        if how == "system" and os.environ.get("VV_DOC_SYSTEM") != "1":
            return "not run", "changes the system: only where VV_DOC_SYSTEM=1 (CI)"
        if rule.get("needs") and shutil.which(rule["needs"]) is None:
            return "not run", rule["needs"] + " is not installed"
        if rule.get("after") and self.results.get(rule["after"]) != "ran":
            return "not run", "the block it follows did not run"
        stand_in = None
        if rule.get("needs_fs"):
            fs = rule["needs_fs"]
            sh(f"grep -qw {fs} /proc/filesystems || modprobe -q {fs}", capture_output=True)
            if fs not in open("/proc/filesystems").read():
                stand_in = self.fill(rule["stand_in"])
        if rule.get("fixture"):
            self.fixture(rule["fixture"])
        env = self.env(rule.get("env", {}))
        if rule.get("setup"):
            ready = sh(self.fill(rule["setup"]), env=env, cwd=self.src, capture_output=True)
            if ready.returncode != 0:
                return "FAILED", "its setup failed: " + rule["setup"] + "\n" + \
                    decoded(ready.stdout + ready.stderr)
        script = text
        if stand_in:
            script = stand_in
        elif how in ("root", "system"):
            script, why = self.drive(text)
            if script is None:
                return "not run", why
        if how == "wine":
            self.fixture("rips")
            wine, why = self.wine()
            if wine is None:
                return "not run", why
            bat = os.path.join(self.wine_prefix, "drive_c", "doc-block.bat")
            with open(bat, "w", newline="\r\n") as f:
                # What an earlier block left in the same console, as the page
                # says (a PATH set there), and nothing else.
                f.write("@echo off\n" + rule.get("console", "") + "\n" + text + "\n")
            env.update(WINEPREFIX=self.wine_prefix, WINEDEBUG="-all",
                       WINEDLLOVERRIDES="mscoree,mshtml=")
            argv = [wine, "cmd", "/c", "C:\\doc-block.bat"]
        else:
            argv = ["bash", "-e", "-o", "pipefail", "-c", script]
        cwd = self.fill(rule.get("cwd", "{src}"))
        wavs = None
        if rule.get("wavs"):
            drive_c = os.path.join(self.wine_prefix or "", "drive_c")
            wavs = rule["wavs"].format(home=self.home, src=self.src, drive_c=drive_c)
            for old in glob.glob(os.path.join(wavs, "LAST_01.WAV")):
                os.remove(old)
        # A block that leaves something (a mount) for a later one to undo: if
        # that one never runs, the end of the run undoes it.
        for later in COMMANDS:
            if later[1].get("after") == text and later[1].get("undo"):
                self.cleanup.append(later[1]["undo"])
        reply = subprocess.Popen(["yes", rule["reply"]], stdout=subprocess.PIPE) \
            if rule.get("reply") else None
        try:
            done = subprocess.run(argv, cwd=cwd, env=env,
                                  stdin=reply.stdout if reply else subprocess.DEVNULL,
                                  capture_output=True, timeout=3600)
            verified = sh(self.fill(rule["verify"]), env=env, cwd=os.path.join(self.home, "voices"),
                          capture_output=True) \
                if rule.get("verify") else None
        finally:
            if reply:
                reply.kill()
                reply.wait()
            if rule.get("undo"):
                sh(rule["undo"], env=env, cwd=self.home, capture_output=True)
                self.cleanup = [u for u in self.cleanup if u != rule["undo"]]
        out = decoded(done.stdout) + decoded(done.stderr)
        want = rule.get("status", 0)
        problems = []
        if want is not None and done.returncode != want:
            problems.append(f"exit status {done.returncode}, not {want}")
        for e in rule.get("expect", []):
            if e not in out:
                problems.append(f"no {e!r} in its output")
        if rule.get("utf8"):
            try:
                (done.stdout + done.stderr).decode("utf-8")
            except UnicodeDecodeError:
                problems.append("its output is not UTF-8")
        if wavs and not glob.glob(os.path.join(wavs, "LAST_01.WAV")):
            problems.append(f"no LAST_01.WAV in {wavs}")
        runs = rule.get("runs", 1 if "Success > LAST" in rule.get("expect", []) else 0)
        if out.count("Success > LAST") < runs:
            problems.append(f"{out.count('Success > LAST')} runs on the sample disc, not {runs}")
        if verified is not None and verified.returncode != 0:
            problems.append("then " + rule["verify"] + " failed")
        if problems:
            tail = "\n".join(out.strip().split("\n")[-30:])
            return "FAILED", "; ".join(problems) + "\n" + tail
        if stand_in:
            return "ran", "as its stand-in: " + stand_in
        return "ran", rule.get("why", "")

    def close(self):
        for undo in dict.fromkeys(self.cleanup):
            sh(undo, cwd=self.home, capture_output=True)
        if self.loop:
            subprocess.run(["losetup", "-d", self.loop])


def run_all(keep, again, only):
    problems = check()
    if problems:
        return problems
    root = os.path.abspath(again) if again else tempfile.mkdtemp(prefix="vv-doc-")
    zip_path = os.environ.get("VV_DOC_WINDOWS_ZIP")
    runner = Runner(root, os.path.abspath(zip_path) if zip_path else None, bool(again))
    failed = 0
    try:
        for text, rule in COMMANDS:
            if only and not re.search(only, text):
                continue
            print("$ " + text.replace("\n", "\n  "), flush=True)
            try:
                result, why = runner.run(text, rule)
            except (OSError, subprocess.SubprocessError) as e:
                result, why = "FAILED", f"{type(e).__name__}: {e}"
            runner.results[text] = result
            failed += result == "FAILED"
            print(f"  -> {result}" + (f": {why}" if why else ""), flush=True)
    finally:
        runner.close()
        if keep or again:
            print("kept: " + root)
        else:
            shutil.rmtree(root, ignore_errors=True)
    print(f"{failed} of the blocks failed" if failed else "every block that ran did what it should")
    return 1 if failed else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    mode = ap.add_mutually_exclusive_group(required=True)
    mode.add_argument("--check", action="store_true")
    mode.add_argument("--run", action="store_true")
    ap.add_argument("--keep", action="store_true", help="keep the temporary folder")
    ap.add_argument("--again", metavar="DIR", help="run in a folder kept before")
    ap.add_argument("--only", metavar="TEXT", help="run only the blocks in which this regular expression finds a match")
    a = ap.parse_args()
    if a.check:
        return check()
    return run_all(a.keep, a.again, a.only)


if __name__ == "__main__":
    sys.exit(main())
