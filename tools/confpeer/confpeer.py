#!/usr/bin/python3
"""A second controller for VaxoConf's text protocol, written apart from confsim.

It answers on a pseudo-terminal the way the odorization controller's terminal
does: every request line (ended by CR) is echoed, the cursor is hidden
(ESC "[?25l"), the group is named after an empty line, its fields follow as
"K=value", and the cursor is shown again (ESC "[?25h") at the very end.
Five backslashes start a read or query, three a write.

It keeps its own store of every group (values a controller might hold), and
lays its replies out in its own way, within what the protocol allows: a title
after the group name, blanks after "=" (--blanks), all fields on one line
(--one-line), fields in reverse order (--reverse), the cursor hidden before
the echo (--hide-first), a write reply without the echo (--no-write-echo) or
with the written fields only (--written-only), the reply sent in small pieces
with pauses (--chunk), groups it lacks (--absent), a
disconnected dosing output named by a "#" line instead of its field, a write
reply that lists the whole group, floating values with the controller's own
number of decimals. It keeps a pulse meter's portion as a 32-bit float and
refuses one that is not above the meter's lower bound so (the reply shows the
old portion); --reject makes it refuse every write of a field the same way.
A value written with more decimals than the field keeps is rounded to them,
or cut to them with --truncate (12.39 kept with one decimal: 12.3).

    /usr/bin/python3 confpeer.py --link /tmp/COM1 [--log FILE] [--state FILE]
                                 [--set GROUP.FIELD=VALUE ...] [--reject GROUP.FIELD ...]
                                 [--truncate]

--log gets one line per request; --state gets the store (JSON) after every
write. Only the standard library is used.
"""
import argparse
import json
import os
import re
import select
import struct
import sys
import termios
import time
import tty

ESC = b"\x1b"
HIDE = ESC + b"[?25l"
SHOW = ESC + b"[?25h"
CRLF = b"\r\n"

# What the controller holds, group by group (instances by their own name).
STORE = {
    "R": {"C": "10", "E": "1"},
    "RS": {"M": "3", "D": "-0", "T": "2", "N": "3"},
    "RW": {"M": "10", "D": "-0", "T": "3", "N": "2"},
    "C": {"B": "1", "S": "0", "A": "1", "D": "0", "I": "1", "Z": "0", "X": "1", "R": "0", "L": "1"},
    "CO": {"D": "852.25", "I": "12.5", "C": "16.0"},
    "CH": {"H": "45", "L": "10"},
    "CP": {"F": "1200", "I": "1000"},
    "SS": {"H": "2000", "L": "300"},
    "ML": {"P": "500", "I": "600", "C": "60", "D": "12", "J": "10", "E": "10", "F": "60", "G": "11", "H": "30"},
    "MP": {"U": "500", "D": "5.5", "P": "100", "S": "1000", "Q": "120", "R": "1100", "H": "1000", "L": "100",
           "T": "1000", "J": "10", "V": "900"},
    "SC": {"D": "100", "V": "150", "M": "1000", "X": "-500", "L": "10", "I": "60", "K": "12", "O": "5"},
    "SF": {"P": "50", "A": "1000", "S": "5000", "T": "60", "U": "100", "B": "5", "J": "10", "D": "1"},
    "SI": {"D": "100", "P": "50", "A": "1000", "S": "5000", "L": "0.5", "T": "100", "Z": "1000", "B": "5",
           "H": "100", "E": "110", "R": "1.5", "M": "10", "I": "1", "J": "10"},
    "MX": {"H": "1", "R": "0", "L": "1", "P": "1", "T": "1", "V": "1", "D": "0"},
    "MU": {"S": "9600", "R": "3", "I": "1000", "D": "1000", "G": "50"},
    "MS": {"T": "60", "C": "2", "E": "1"},
    "MM": {"A": "5", "S": "19200", "D": "10", "C": "0"},
    "MHC": {"R": "3", "I": "1000", "D": "500", "G": "20", "A": "1", "N": "0"},
    "MHF": {"R": "2", "I": "1500", "D": "400", "G": "25", "A": "0", "N": "1"},
    "PM": {"D": "8000", "H": "1500", "L": "1200", "C": "400", "A": "150"},
    "PD": {"D": "0", "F": "-1", "G": "2"},
    "PZ": {"H": "5", "A": "2", "U": "3", "L": "6", "T": "0", "V": "0", "Y": "0", "E": "4", "Q": "7"},
    "PQ": {"Q": "3", "Y": "2", "E": "1", "L": "1", "P": "4", "Z": "1", "T": "5", "V": "6"},
    "P": {"P": "1"},
    "MD": {"E": "0"},
}
for n in range(1, 7):
    STORE["MF%d" % n] = {"A": str(n), "P": "5", "T": "1", "I": str((n - 1) % 4 + 1)}
for n in range(1, 5):
    STORE["MC%d" % n] = {"E": "1", "P": "0.0050", "X": "1.50", "S": "100", "N": str(n), "Z": "0"}
for c in "MTRLP":
    STORE["MH" + c] = {"T": "1000", "S": "5000", "P": "5", "I": "10000"}

TITLES = {"C": "Управление комплексом", "PQ": "Подключение регулятора", "MX": "Разрешение функций"}
HIGHEST_INPUT = 15
# A disconnected dosing output is named by a line of its own.
PD_OFF = {"D": "#Дозатор: Выход отключен", "F": "#Наполнение: Выход отключен",
          "G": "#Запорный клапан дозатора: Дискретный выход отключен"}
PD_OFF_WRITTEN = {"D": "#Дозатор: Отключен", "F": "#Наполнение: Отключено",
                  "G": "#Запорный клапан дозатора: Отключен"}


def enc(text):
    return text.encode("cp1251")


def float32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def portion_taken(held, written):
    """A meter takes a portion above the lower bound of its decimals (1, 0.1,
    0.01, 0.001, 0.0001 from 4 decimals on), both kept as 32-bit floats."""
    decimals = len(held.split(".", 1)[1]) if held and "." in held else 0
    try:
        return float32(float(written)) > float32(10.0 ** -min(decimals, 4))
    except ValueError:
        return False


def cut_decimals(text, decimals):
    """A number's text cut to so many digits behind the point, toward zero."""
    m = re.fullmatch(r"([-+]?)(\d*)(?:\.(\d*))?", text)
    if not m or not (m.group(2) or m.group(3)):
        raise ValueError(text)
    whole = m.group(2) or "0"
    fraction = ((m.group(3) or "") + "0" * decimals)[:decimals]
    negative = m.group(1) == "-" and (whole + fraction).strip("0") != ""
    return ("-" if negative else "") + whole + ("." + fraction if decimals > 0 else "")


class Peer:
    def __init__(self, args):
        self.args = args
        self.clock = [12, 30, 0, 14, 12, 2026]

    def field_lines(self, group, fields, written=False):
        lines = []
        for f in fields:
            value = STORE[group].get(f)
            if value is None:
                continue
            if group == "PD" and value == "-1":
                lines.append(enc((PD_OFF_WRITTEN if written else PD_OFF)[f]))
                continue
            blank = " " if self.args.blanks and group not in ("R", "RS", "RW", "P") else ""
            lines.append(enc("%s=%s%s" % (f, blank, value)))
        if self.args.reverse:
            lines.reverse()
        if self.args.one_line:
            return [b"  ".join(lines)]
        return lines

    def frame(self, echo, group_line, lines, write=False):
        if write and self.args.no_write_echo:
            echo = b""
        if self.args.hide_first:
            body = HIDE + echo + CRLF + CRLF + CRLF + group_line + CRLF
        else:
            body = echo + CRLF + HIDE + CRLF + CRLF + group_line + CRLF
        for line in lines:
            body += line + CRLF
        return body + SHOW

    def group_line(self, group):
        title = TITLES.get(group)
        return enc(group + ("  " + title if title else ""))

    def read(self, echo, cmd):
        if cmd == "0":
            text = "\r\n" + "Одоризатор ОД-2. Версия прошивки: 3.7.1*\r\n№ контроллера: 4567 *\r\n"
            return echo + CRLF + HIDE + enc(text) + SHOW
        if cmd == "R.TD":
            h, mi, s, d, mo, y = self.clock
            return self.frame(echo, b"R", [enc("T=%d:%02d:%02d" % (h, mi, s)), enc("D=%02d.%02d.%d" % (d, mo, y))])
        m = re.fullmatch(r"([A-Z]+)A=(\d+)", cmd)
        if m and m.group(1) == "PZ":
            if int(m.group(2)) > HIGHEST_INPUT:
                text = "Ошибка: номер входа должен быть %d или меньше" % HIGHEST_INPUT
                return self.frame(echo, b"PZ", [enc(text)])
            return self.frame(echo, b"PZ", [enc("A=" + m.group(2))])
        if "." in cmd:
            group, fields = cmd.split(".", 1)
        else:
            group, fields = cmd[:-1], cmd[-1:]
        if group not in STORE or group in self.args.absent:
            # A group this controller lacks: its name cut short, no fields.
            return self.frame(echo, enc(group[:-1] + "?"), [enc("#Нет такой группы")])
        lines = self.field_lines(group, fields)
        if group == "P" and STORE["P"]["P"].isalpha():
            lines.append(enc("#Профиль: буквенный, " + STORE["P"]["P"]))
        return self.frame(echo, self.group_line(group), lines)

    def keep_format(self, old, new):
        """A value as the controller shows it: with its own number of decimals,
        rounded to them, or cut to them with --truncate."""
        if old is not None and "." in old:
            try:
                decimals = len(old.split(".", 1)[1])
                if self.args.truncate:
                    return cut_decimals(new, decimals)
                return "%.*f" % (decimals, float(new))
            except ValueError:
                return new
        return new

    def write(self, echo, body):
        if body.startswith("RT="):
            h, mi, s = (int(x) for x in body[3:].split(":"))
            self.clock[0:3] = [h, mi, s]
            return self.frame(echo, b"R", [enc("T=%d:%d:%d" % (h, mi, s))])
        if body.startswith("RD="):
            d, mo, y = (int(x) for x in body[3:].split("."))
            self.clock[3:6] = [d, mo, y]
            return self.frame(echo, b"R", [enc("D=%d.%d.%d" % (d, mo, y))])
        if body.startswith("P.P") and (len(body) == 4 and body[3].isalpha()):
            STORE["P"]["P"] = body[3]
            self.save_state()
            return self.frame(echo, b"P", [enc("P=" + body[3])])
        first = body.find("=")
        head = body[:first]
        if "." in head:
            group, rest = body.split(".", 1)
        else:
            group, rest = body[:first - 1], body[first - 1:]
        shown = group
        if group == "MC":
            m = re.match(r"C=(\d)", rest)
            if not m:
                return self.frame(echo, b"MC", [enc("#Нет номера канала")])
            group, rest = "MC" + m.group(1), rest[m.end():]
            shown = "MC" + CRLF.decode() + "C=" + m.group(1)
        if group not in STORE:
            return self.frame(echo, enc(group), [enc("#Нет такой группы")])
        written = []
        for f, v in re.findall(r"([A-Z])=([-+]?[0-9.:]*)", rest):
            written.append(f)
            if "%s.%s" % (group, f) in self.args.reject:
                continue   # refused: the old value stays and is shown
            if group.startswith("MC") and f == "P" and not portion_taken(STORE[group].get(f), v):
                continue
            STORE[group][f] = self.keep_format(STORE[group].get(f), v)
        self.save_state()
        shown_fields = written if self.args.written_only else list(STORE[group].keys())
        lines = self.field_lines(group, shown_fields, written=True)
        return self.frame(echo, enc(shown), lines, write=True)

    def answer(self, line):
        text = line.decode("cp1251", "replace")
        if text.startswith("\\" * 5):
            return self.read(line, text[5:])
        if text.startswith("\\" * 3):
            return self.write(line, text[3:])
        return line + CRLF + enc("Неизвестная команда") + CRLF

    def save_state(self):
        if self.args.state:
            with open(self.args.state + ".tmp", "w", encoding="utf-8") as f:
                json.dump(STORE, f, ensure_ascii=False, indent=1, sort_keys=True)
            os.replace(self.args.state + ".tmp", self.args.state)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--link", required=True, help="symbolic link made to the port's device")
    p.add_argument("--log", help="file that gets one line per request")
    p.add_argument("--state", help="file that gets the store after every write")
    p.add_argument("--blanks", action="store_true", help="a blank after every field's '='")
    p.add_argument("--one-line", action="store_true", help="all fields of a reply on one line")
    p.add_argument("--reverse", action="store_true", help="fields in the reverse order of the request")
    p.add_argument("--written-only", action="store_true", help="a write reply lists the written fields only")
    p.add_argument("--hide-first", action="store_true", help="hide the cursor before echoing the request")
    p.add_argument("--no-write-echo", action="store_true", help="a write request is not echoed")
    p.add_argument("--absent", type=lambda t: t.split(","), default=[],
                   help="groups this controller lacks, separated by commas")
    p.add_argument("--chunk", type=int, default=0, help="send replies in pieces of this many bytes")
    p.add_argument("--profile", help="profile letter or number the controller starts with")
    p.add_argument("--reject", action="append", default=[], metavar="GROUP.FIELD",
                   help="refuse every write of the field, answering its old value (CH.H), may be repeated")
    p.add_argument("--truncate", action="store_true",
                   help="a value written with more decimals than the field keeps is cut to them, not rounded")
    p.add_argument("--set", action="append", default=[], metavar="GROUP.FIELD=VALUE",
                   help="a value the controller starts with (MC2.P=0.0010), may be repeated")
    args = p.parse_args()
    if args.profile:
        STORE["P"]["P"] = args.profile
    for spec in args.set:
        m = re.fullmatch(r"([A-Z]+[0-9]?)\.([A-Z])=(.*)", spec)
        if not m or m.group(1) not in STORE:
            p.error("--set wants GROUP.FIELD=VALUE of a group it has, got " + spec)
        STORE[m.group(1)][m.group(2)] = m.group(3)

    master, slave = os.openpty()
    tty.setraw(slave)
    attrs = termios.tcgetattr(slave)
    attrs[3] &= ~termios.ECHO
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    try:
        os.unlink(args.link)
    except FileNotFoundError:
        pass
    os.symlink(os.ttyname(slave), args.link)
    peer = Peer(args)
    peer.save_state()
    log = open(args.log, "a", encoding="utf-8") if args.log else None
    print(os.ttyname(slave), flush=True)

    pending = b""
    while True:
        ready, _, _ = select.select([master, sys.stdin], [], [])
        if sys.stdin in ready and not sys.stdin.readline():
            break   # the one who started us has gone
        if master not in ready:
            continue
        try:
            pending += os.read(master, 4096)
        except OSError:
            time.sleep(0.05)
            continue
        while b"\r" in pending:
            line, pending = pending.split(b"\r", 1)
            pending = pending.lstrip(b"\n")
            if log:
                log.write(line.decode("cp1251", "replace") + "\n")
                log.flush()
            reply = peer.answer(line)
            time.sleep(0.01)
            if args.chunk > 0:
                for i in range(0, len(reply), args.chunk):
                    os.write(master, reply[i:i + args.chunk])
                    time.sleep(0.02)
            else:
                os.write(master, reply)
    os.unlink(args.link)


if __name__ == "__main__":
    main()
