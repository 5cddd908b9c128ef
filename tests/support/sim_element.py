#!/usr/bin/python3
# A small simulated network element for tests. It talks on stdin and stdout,
# so a telnet daemon can run it as its login program (on a terminal) and a
# test can run it behind a pipe. Log-on: "USERCODE:" and "PASSWORD:" prompts
# (user SYSTEM; password SYSTEM, or the first argument when given), then the
# command prompt "<". On a terminal the password is read without echo. An
# accepted command's reply is a printout that ends with a line "END".
#
# Commands (upper or lower case, the closing ";" optional):
#   CACLP          a fixed multi-line printout
#   LINES n        n numbered lines
#   SLOW n         n lines, each written in small pieces with pauses
#   BULK n         numbered lines of about n bytes in all, written in large
#                  blocks as fast as the reader takes them
#   DROP           writes half a printout and ends the session at once
#   DROPLATER      the same after half a second
#   ALARMLATER n   answers at once; n milliseconds later prints the alarm line
#                  "*** ALARM 42 CRITICAL ***" in two writes, split inside "ALARM"
#   EXIT, LOGOFF   ends the session
# Anything else is refused as an exchange refuses it: "NOT ACCEPTED" and the
# reason, with no END line, then the prompt. A line ends at LF or at CR (as a
# terminal's Return key sends it); an LF or NUL right after a CR is dropped.
import sys
import termios
import threading
import time

out = sys.stdout.buffer
inp = sys.stdin.buffer


output_lock = threading.Lock()


def write(text):
    with output_lock:
        out.write(text.encode("latin-1"))
        out.flush()


def alarm_later(milliseconds):
    time.sleep(milliseconds / 1000.0)
    write("\r\n*** ALA")
    time.sleep(0.2)
    write("RM 42 CRITICAL ***\r\n")


after_cr = False


def read_line():
    global after_cr
    line = bytearray()
    while True:
        byte = inp.read(1)
        if not byte:
            if not line:
                sys.exit(0)
            break
        if after_cr:
            after_cr = False
            if byte in (b"\n", b"\x00"):
                continue
        if byte == b"\n":
            break
        if byte == b"\r":
            after_cr = True
            break
        line += byte
    return line.decode("latin-1").strip("\r\n\x00 ")


def bulk(total):
    block = []
    size = 0
    written = 0
    number = 0
    while written + size < total:
        line = "BULK %09d ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789\r\n" % number
        number += 1
        block.append(line)
        size += len(line)
        if size >= 65536:
            write("".join(block))
            written += size
            block, size = [], 0
    write("".join(block))
    write("END\r\n")


def printout(lines):
    for line in lines:
        write(line + "\r\n")
    write("END\r\n")


PASSWORD = sys.argv[1] if len(sys.argv) > 1 else "SYSTEM"


# Echo goes off before the prompt, so a password typed at once is not echoed.
def read_secret(prompt):
    if not sys.stdin.isatty():
        write(prompt)
        return read_line()
    fd = sys.stdin.fileno()
    saved = termios.tcgetattr(fd)
    quiet = termios.tcgetattr(fd)
    quiet[3] &= ~termios.ECHO
    termios.tcsetattr(fd, termios.TCSANOW, quiet)
    write(prompt)
    try:
        return read_line()
    finally:
        termios.tcsetattr(fd, termios.TCSANOW, saved)


def log_on():
    write("\r\nSIMULATED EXCHANGE SIM-1\r\n")
    while True:
        write("USERCODE: ")
        user = read_line()
        password = read_secret("PASSWORD: ")
        if user.upper() == "SYSTEM" and password == PASSWORD:
            write("\r\nLOGGED ON\r\n")
            return
        write("\r\nAUTHORIZATION FAILURE\r\n")


def main():
    if sys.stdout.isatty():
        # Replies carry their own CR LF: no output processing on a terminal.
        attributes = termios.tcgetattr(sys.stdout.fileno())
        attributes[1] &= ~termios.OPOST
        termios.tcsetattr(sys.stdout.fileno(), termios.TCSANOW, attributes)
    log_on()
    while True:
        write("\r\n<")
        words = read_line().rstrip(";").split()
        if not words:
            continue
        command, arguments = words[0].upper(), words[1:]
        count = int(arguments[0]) if arguments and arguments[0].isdigit() else 10
        if command == "CACLP":
            printout(["CALENDAR", "DATE     TIME", "261217   0800"])
        elif command == "LINES":
            printout(["LINE %06d" % i for i in range(count)])
        elif command == "SLOW":
            for i in range(count):
                for piece in ("LI", "NE ", "%06d" % i, "\r\n"):
                    write(piece)
                    time.sleep(0.01)
            write("END\r\n")
        elif command == "BULK":
            bulk(count)
        elif command == "ALARMLATER":
            threading.Thread(target=alarm_later, args=(count,), daemon=True).start()
            printout(["ALARM SET"])
        elif command == "DROPLATER":
            time.sleep(0.5)
            write("PARTIAL PRINTOUT\r\n")
            sys.exit(0)
        elif command == "DROP":
            write("PARTIAL PRINTOUT\r\n")
            sys.exit(0)
        elif command in ("EXIT", "LOGOFF"):
            write("LOGGED OFF\r\n")
            return
        else:
            write("NOT ACCEPTED\r\nUNREASONABLE VALUE\r\n")


if __name__ == "__main__":
    main()
