#!/usr/bin/env python3
"""Records what real programs write to a 24 x 80 VT100 terminal.

Each scenario runs a program in a pseudo-terminal of 24 rows and 80 columns
with TERM=vt100, types its keystrokes one step at a time and waits after each
step until the program has been quiet for a moment. The bytes the program
wrote are kept as NAME.cap; NAME.points lists the checkpoints, one a line:
the byte offset into the capture where the screen had settled, and a label.
The terminal tests feed each capture to the decoder and to libvterm and
compare the screens at those offsets.

The programs are not build or test dependencies: install them by hand
(apt-get install vttest less man-db manpages vim nano procps htop dialog
whiptail mc ncurses-bin) to make the data again:

    scripts/capture-terminal.py tests/terminal/data [scenario ...]
"""

import fcntl
import os
import pty
import select
import signal
import struct
import sys
import tempfile
import termios
import time

ROWS, COLUMNS = 24, 80
QUIET = 0.4        # seconds without output that count as a settled screen
LONGEST_WAIT = 10  # a step never waits longer than this

ESC = b"\x1b"
UP, DOWN, LEFT, RIGHT = ESC + b"[A", ESC + b"[B", ESC + b"[D", ESC + b"[C"


def point(label):
    return ("point", label)


def keys(data, label=None):
    """Types data, waits for quiet and, when labelled, marks a checkpoint."""
    return ("keys", data, label)


SAMPLE_TEXT = "".join(f"line {n:03d} of the sample text, numbered so scrolling shows\n" for n in range(1, 121))

# Each scenario: the command (run by /bin/sh -c so that it may chain
# programs), the files it needs in its home folder, and its steps.
SCENARIOS = {
    "vttest-cursor": {
        "command": "vttest 24x80.80",
        "steps": [point("menu"), keys(b"1\r", "page-1")] + [keys(b"\r", f"page-{n}") for n in range(2, 7)]
                 + [keys(b"0\r", "exit")],
    },
    "vttest-screen": {
        "command": "vttest 24x80.80",
        "steps": [point("menu"), keys(b"2\r", "page-1")] + [keys(b"\r", f"page-{n}") for n in range(2, 16)]
                 + [keys(b"0\r", "exit")],
    },
    "vttest-charsets": {
        "command": "vttest 24x80.80",
        "steps": [point("menu"), keys(b"3\r", "installed-sets"), keys(b"\r", "menu-again"), keys(b"0\r", "exit")],
    },
    "bash-editing": {
        "command": "PS1='ne1> ' HISTFILE=/dev/null bash --norc --noprofile -i",
        "steps": [point("prompt"),
                  keys(b"echo alpha gamma"), keys(LEFT * 5, "moved-left"),
                  keys(b"beta ", "inserted"), keys(b"\x08\x08", "backspaced"),
                  keys(b"a ", "retyped"), keys(b"\x01", "home"), keys(b"\x05", "end"),
                  keys(b"\r", "ran"), keys(b"printf 'a\\tb\\tc\\n'\r", "tabs"),
                  keys(UP + UP, "history"), keys(b"\x15", "killed"),
                  keys(b"ls -C /usr/share/man\r", "columns"), keys(b"exit\r", "exit")],
    },
    "less": {
        "command": "less -+F -+X sample.txt",
        "files": {"sample.txt": SAMPLE_TEXT},
        "steps": [point("first-page"), keys(b" ", "page-down"), keys(b"j" * 3, "lines-down"),
                  keys(b"k" * 5, "lines-up"), keys(b"b", "page-up"), keys(b"G", "end"),
                  keys(b"k" * 4, "up-from-end"), keys(b"g", "top"), keys(b"q", "exit")],
    },
    "man": {
        "command": "MANPAGER='less -+F -+X' MANWIDTH=80 man 1 ls",
        "steps": [point("first-page"), keys(b" ", "page-down"), keys(b"j" * 4, "lines-down"),
                  keys(b"k" * 6, "lines-up"), keys(b"b", "page-up"), keys(b"q", "exit")],
    },
    "vim": {
        "command": "vim -u NONE -i NONE -N sample.txt",
        "files": {"sample.txt": SAMPLE_TEXT},
        "steps": [point("opened"), keys(b"\x04", "half-page-down"), keys(b"\x05" * 3, "scroll-down"),
                  keys(b"\x19" * 5, "scroll-up"), keys(b"3Gdd", "deleted"), keys(b"Onew line\x1b", "opened-above"),
                  keys(b"G", "end"), keys(b"gg", "top"), keys(b":q!\r", "exit")],
    },
    "nano": {
        "command": "nano -I sample.txt",
        "files": {"sample.txt": SAMPLE_TEXT},
        "steps": [point("opened"), keys(b"\x16", "page-down"), keys(DOWN * 3, "down"), keys(b"typed", "typed"),
                  keys(b"\x0b", "cut"), keys(b"\x19", "page-up"), keys(b"\x18", "ask-save"), keys(b"n", "exit")],
    },
    "top": {
        "command": "top -d 30",
        "steps": [point("screen"), keys(b"M", "by-memory"), keys(b"q", "exit")],
    },
    "htop": {
        "command": "htop -d 300",
        "steps": [point("screen"), keys(DOWN * 3, "moved"), keys(b"q", "exit")],
    },
    "dialog": {
        "command": "dialog --menu 'Pick an exchange' 12 44 4 ne1 'first element' ne2 'second element' "
                   "ne3 'third element'; dialog --msgbox 'Reply received: OK' 7 30",
        "steps": [point("menu"), keys(DOWN, "second"), keys(b"\r", "message"), keys(b"\r", "exit")],
    },
    "whiptail": {
        "command": "whiptail --yesno 'Send the command to ne1?' 8 40; "
                   "whiptail --checklist 'Elements' 12 40 3 ne1 first ON ne2 second OFF ne3 third OFF",
        "steps": [point("question"), keys(b"\t", "no-focused"), keys(b"\r", "checklist"),
                  keys(DOWN + b" ", "ticked"), keys(b"\r", "exit")],
    },
    "mc": {
        "command": "mc -u -d",
        "files": {"sample.txt": SAMPLE_TEXT},
        "steps": [point("panels"), keys(DOWN * 2, "moved"), keys(b"\t", "other-panel"),
                  keys(ESC + b"0", "ask-quit"), keys(b"\r", "exit")],
    },
    "tput-reset": {
        "command": "seq -f 'before reset %g' 30; tput reset; ls -l listing",
        "files": {f"listing/file-{n:02d}": "" for n in range(1, 61)},
        "steps": [point("listed")],
    },
    "clear": {
        "command": "seq -f 'before clear %g' 40; clear; seq -f 'after clear %g' 10",
        "steps": [point("after")],
    },
}


def typed_keys(data):
    """Splits data into keys as a terminal sends them: one byte each, an
    escape sequence (ESC x, ESC [ x, ESC O x) in one piece."""
    at = 0
    while at < len(data):
        length = 1
        if data[at:at + 1] == ESC:
            length = 3 if data[at + 1:at + 2] in (b"[", b"O") else 2
        yield data[at:at + length]
        at += length


def start(command, home):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(home)
        env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": home, "TERM": "vt100", "LANG": "C",
               "SHELL": "/bin/sh", "USER": os.environ.get("USER", "operator")}
        os.execve("/bin/sh", ["/bin/sh", "-c", command], env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    return pid, fd


# A program that asks what terminal it talks to (vttest does, and waits) is
# told: a VT100 with advanced video.
IDENTIFY_REQUESTS = (ESC + b"[c", ESC + b"[0c")
IDENTIFY_REPLY = ESC + b"[?1;2c"


def answer_requests(fd, data):
    for request in IDENTIFY_REQUESTS:
        for _ in range(data.count(request)):
            os.write(fd, IDENTIFY_REPLY)


def read_until_quiet(fd, out):
    """Appends output to out until QUIET passes without any; False at end."""
    deadline = time.monotonic() + LONGEST_WAIT
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], QUIET)
        if not ready:
            return True
        try:
            data = os.read(fd, 65536)
        except OSError:
            return False
        if not data:
            return False
        out.extend(data)
        answer_requests(fd, data)
    return True


def capture(name, scenario, folder):
    with tempfile.TemporaryDirectory() as home:
        for file_name, text in scenario.get("files", {}).items():
            path = os.path.join(home, file_name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        time.sleep(0.1)
        pid, fd = start(scenario["command"], home)
        out = bytearray()
        points = []
        alive = read_until_quiet(fd, out)
        for step in scenario["steps"]:
            if step[0] == "keys" and alive:
                for key in typed_keys(step[1]):
                    os.write(fd, key)
                    time.sleep(0.02)
                alive = read_until_quiet(fd, out)
            label = step[1] if step[0] == "point" else step[2]
            if label:
                points.append((len(out), label))
        if alive:
            read_until_quiet(fd, out)
        try:
            os.kill(pid, signal.SIGHUP)
        except ProcessLookupError:
            pass
        os.waitpid(pid, 0)
        os.close(fd)
    with open(os.path.join(folder, name + ".cap"), "wb") as f:
        f.write(out)
    with open(os.path.join(folder, name + ".points"), "w") as f:
        for offset, label in points:
            f.write(f"{offset} {label}\n")
    print(f"{name}: {len(out)} bytes, {len(points)} checkpoints")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    names = sys.argv[2:] or list(SCENARIOS)
    os.makedirs(folder, exist_ok=True)
    for name in names:
        capture(name, SCENARIOS[name], folder)


if __name__ == "__main__":
    main()
