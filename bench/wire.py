#!/usr/bin/env python3
"""What the trainer sends an X server that has no shared memory with it, as a thin client's does.

A small proxy on a TCP display forwards the X protocol between a program and an Xvfb, counting the
bytes of every request and the replies the program waits for; it can hold back what the server sends
by a round-trip time. Each Enter is measured against the screen itself: the screen is read before and
after (XGetImage, straight from the server), and the pixels that differ, as 32-bit pixels, are what
really had to travel. The trainer runs beside the baseline, bench/card_list, a scroll area that takes
a card on every Enter, in the same run.

    bench/wire.py BUILD_DIR [--rtt MS] [--cards N] [--display N] [--trace] [--other OTHER_BUILD_DIR]

Given a second build, its trainer runs in the same run as "other", for a before and after.

Needs Xvfb and xdotool; as root it runs in a network namespace of its own (unshare -n).
"""

import argparse
import ctypes
import ctypes.util
import os
import socket
import statistics
import struct
import subprocess
import sys
import threading
import time

PUT_IMAGE, COPY_AREA, CHANGE_PROPERTY, QUERY_POINTER, QUERY_EXTENSION = 72, 62, 18, 38, 98
KEY_PRESS = 2
CORE_NAMES = {1: "CreateWindow", 2: "ChangeWindowAttributes", 3: "GetWindowAttributes", 8: "MapWindow",
              12: "ConfigureWindow", 14: "GetGeometry", 15: "QueryTree", 16: "InternAtom",
              18: "ChangeProperty", 20: "GetProperty", 23: "GetSelectionOwner", 38: "QueryPointer",
              40: "TranslateCoordinates", 43: "GetInputFocus", 55: "CreateGC", 62: "CopyArea",
              72: "PutImage", 73: "GetImage", 84: "AllocColor", 98: "QueryExtension",
              99: "ListExtensions", 119: "GetModifierMapping", 101: "GetKeyboardMapping"}


class Trace:
    """What went over one connection, in order: (time, kind, name, bytes, detail)."""

    def __init__(self):
        self.lock = threading.Lock()
        self.items = []
        self.extensions = {}  # major opcode -> name

    def add(self, *item):
        with self.lock:
            self.items.append(item)

    def since(self, start, end=None):
        with self.lock:
            return [i for i in self.items if i[0] >= start and (end is None or i[0] <= end)]

    def last_request_time(self):
        with self.lock:
            for item in reversed(self.items):
                if item[1] == "request":
                    return item[0]
        return 0.0


class Connection:
    """One client's connection, parsed just enough to name requests, replies and events."""

    def __init__(self, client, server, trace, delay):
        self.client, self.server, self.trace, self.delay = client, server, trace, delay
        self.sequence = 0
        self.pending = {}  # sequence -> request name, for replies
        self.extension_asked = {}  # sequence -> extension name
        self.queue = []
        self.ready = threading.Condition()
        self.closed = False

    def start(self):
        for target in (self.upstream, self.downstream, self.deliver):
            threading.Thread(target=target, daemon=True).start()

    def name(self, major, minor):
        if major >= 128:
            return "%s.%d" % (self.trace.extensions.get(major, "ext%d" % major), minor)
        return CORE_NAMES.get(major, "core%d" % major)

    def upstream(self):
        buffer = b""
        setup = True
        while True:
            data = self.client.recv(1 << 16)
            if not data:
                break
            now = time.monotonic()
            buffer += data
            while True:
                if setup:
                    if len(buffer) < 12:
                        break
                    name_length, data_length = struct.unpack_from("<HH", buffer, 6)
                    size = 12 + (name_length + 3) // 4 * 4 + (data_length + 3) // 4 * 4
                    if len(buffer) < size:
                        break
                    self.trace.add(now, "request", "setup", size, None)
                    setup = False
                else:
                    if len(buffer) < 4:
                        break
                    length = struct.unpack_from("<H", buffer, 2)[0]
                    if length == 0:  # BIG-REQUESTS
                        if len(buffer) < 8:
                            break
                        length = struct.unpack_from("<I", buffer, 4)[0]
                    size = length * 4
                    if len(buffer) < size:
                        break
                    self.request(now, buffer[:size])
                buffer = buffer[size:]
            self.server.sendall(data)
        self.closed = True
        self.server.close()

    def request(self, now, data):
        self.sequence = (self.sequence + 1) & 0xFFFF
        major, minor = data[0], data[1]
        name = self.name(major, minor)
        detail = None
        big = 4 if struct.unpack_from("<H", data, 2)[0] == 0 else 0  # BIG-REQUESTS' longer header
        if major == PUT_IMAGE:
            width, height, x, y = struct.unpack_from("<HHhh", data, 12 + big)
            detail = (x, y, width, height)
        elif major == COPY_AREA:
            sx, sy, dx, dy, width, height = struct.unpack_from("<hhhhHH", data, 16 + big)
            detail = (sx, sy, dx, dy, width, height)
        elif major == QUERY_EXTENSION:
            length = struct.unpack_from("<H", data, 4)[0]
            self.extension_asked[self.sequence] = data[8:8 + length].decode("latin-1")
        self.pending[self.sequence] = name
        self.trace.add(now, "request", name, len(data), detail)

    def downstream(self):
        while True:
            try:
                data = self.server.recv(1 << 16)
            except OSError:  # the client went and its server connection with it
                data = b""
            arrived = time.monotonic()
            with self.ready:
                self.queue.append((arrived, data))
                self.ready.notify()
            if not data:
                break

    def deliver(self):
        buffer = b""
        setup = True
        while True:
            with self.ready:
                while not self.queue:
                    self.ready.wait()
                arrived, data = self.queue.pop(0)
            wait = arrived + self.delay - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            if not data:
                self.client.close()
                break
            now = time.monotonic()
            buffer += data
            while True:
                if setup:
                    if len(buffer) < 8:
                        break
                    size = 8 + 4 * struct.unpack_from("<H", buffer, 6)[0]
                    if len(buffer) < size:
                        break
                    setup = False
                else:
                    if len(buffer) < 32:
                        break
                    kind = buffer[0] & 0x7F
                    size = 32 + (4 * struct.unpack_from("<I", buffer, 4)[0] if kind in (1, 35) else 0)
                    if len(buffer) < size:
                        break
                    if kind == 1:
                        sequence = struct.unpack_from("<H", buffer, 2)[0]
                        if sequence in self.extension_asked and buffer[8]:
                            self.trace.extensions[buffer[9]] = self.extension_asked.pop(sequence)
                        self.trace.add(now, "reply", self.pending.get(sequence, "?"), size, None)
                    elif kind == KEY_PRESS:
                        self.trace.add(now, "keypress", "KeyPress", size, None)
                buffer = buffer[size:]
            try:
                self.client.sendall(data)
            except OSError:
                break


class Proxy:
    def __init__(self, listen_port, server_port, delay):
        self.listener = socket.create_server(("127.0.0.1", listen_port))
        self.server_port, self.delay = server_port, delay
        self.trace = None
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            client, _ = self.listener.accept()
            client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            server = socket.create_connection(("127.0.0.1", self.server_port))
            server.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            Connection(client, server, self.trace, self.delay).start()


class Screen:
    """The server's root window read straight from it, as 32-bit pixels."""

    def __init__(self, display):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.c_void_p
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise SystemExit("cannot open the display " + display)
        self.root = self.x.XDefaultRootWindow(self.display)

    def grab(self, width, height):
        image = self.x.XGetImage(self.display, self.root, 0, 0, width, height, 0xFFFFFFFF, 2)
        # XImage: width, height, xoffset, format (ints), data (char*), ..., bytes_per_line at 44.
        data = ctypes.c_void_p.from_address(image + 16).value
        stride = ctypes.c_int.from_address(image + 44).value
        pixels = ctypes.string_at(data, stride * height)
        self.x.XFree(ctypes.c_void_p(data))
        self.x.XFree(ctypes.c_void_p(image))
        return [pixels[row * stride:row * stride + width * 4] for row in range(height)]


def changed_pixels(before, after, blits=()):
    """The pixels that differ, those a blit moved compared where they came from: a scroll's own
    motion costs the wire a CopyArea, not pixels."""
    expected = list(before)
    for sx, sy, dx, dy, width, height in blits:
        rows = [bytearray(expected[y]) for y in range(dy, dy + height)]
        for i, y in enumerate(range(dy, dy + height)):
            rows[i][dx * 4:(dx + width) * 4] = before[sy + i][sx * 4:(sx + width) * 4]
        for i, y in enumerate(range(dy, dy + height)):
            expected[y] = bytes(rows[i])
    count = 0
    for old, new in zip(expected, after):
        if old != new:
            count += sum(1 for i in range(0, len(old), 4) if old[i:i + 3] != new[i:i + 3])
    return count


def moved(items):
    return [i[4] for i in items if i[2] == "CopyArea" and i[4][:2] != i[4][2:4]]


def wait_quiet(trace, quiet, limit, after=0.0):
    """Waits until the program has sent something after `after` and then nothing for `quiet` seconds;
    returns the last request's time."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        last = trace.last_request_time()
        if last > after and time.monotonic() - last >= quiet:
            return last
        time.sleep(0.01)
    return trace.last_request_time()


def summary(items):
    requests = [i for i in items if i[1] == "request"]
    replies = [i for i in items if i[1] == "reply"]
    sent = sum(i[3] for i in requests)
    images = sum(i[3] for i in requests if i[2] == "PutImage")
    properties = sum(i[3] for i in requests if i[2] == "ChangeProperty")
    names = {}
    for reply in replies:
        names[reply[2]] = names.get(reply[2], 0) + 1
    return sent, images, properties, replies, names


def run_program(name, command, args, screen, proxy, size, cards, xdotool_env, show_trace):
    trace = Trace()
    proxy.trace = trace
    blank = screen.grab(*size)
    env = dict(os.environ, DISPLAY="127.0.0.1:%d" % args.proxy_display, QT_XCB_NO_MITSHM="1")
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("QT_QPA_PLATFORM", None)
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    start = time.monotonic()
    try:
        while not trace.last_request_time():
            time.sleep(0.01)
        wait_quiet(trace, 0.45, 30)  # the caret blinks every half second
        first = summary(trace.since(0))
        first_changed = changed_pixels(blank, screen.grab(*size))
        rows = {"first screen": (first, first_changed * 4, None)}
        print("%s: first screen after %.1f s" % (name, time.monotonic() - start), file=sys.stderr)
        # The pointer rests on the window, as a pupil's does.
        subprocess.run(["xdotool", "mousemove", "400", "500"], env=xdotool_env, check=True)
        time.sleep(0.2)
        subprocess.run(["xdotool", "mousemove", "410", "505"], env=xdotool_env, check=True)
        wait_quiet(trace, 0.5, 5)
        idle_start = time.monotonic()
        time.sleep(args.idle)
        rows["idle, a second"] = (summary(trace.since(idle_start)), None, None)
        enters = []
        for card in range(1, cards + 1):
            wait_quiet(trace, 0.3, 5)
            before = screen.grab(*size)
            mark = time.monotonic()
            subprocess.run(["xdotool", "key", "Return"], env=xdotool_env, check=True)
            end = wait_quiet(trace, 0.3, 5, after=mark)
            after = screen.grab(*size)
            items = trace.since(mark)
            keys = [i[0] for i in items if i[1] == "keypress"]
            pressed = keys[0] if keys else mark
            burst = [i for i in items if i[0] <= end]
            # The Enter's own work ends at the first pause of several round trips: the clock's next
            # second may come within the quiet wait, and goes to the bytes, as to the pixels, but not
            # to the time.
            done = pressed
            for item in burst:
                if item[1] == "request" and item[0] >= pressed:
                    if item[0] - done > max(0.02, 3 * args.rtt / 1000):
                        break
                    done = item[0]
            enters.append((card, summary(burst), changed_pixels(before, after, moved(burst)) * 4,
                           (done - pressed) * 1000, burst))
        for label, chosen in (("Enter, card 1", enters[:1]), ("Enter, cards 10-%d" % (cards - 1),
                              enters[9:cards - 1]), ("Enter, last card", enters[-1:])):
            if chosen:
                rows[label] = (mean_summary([e[1] for e in chosen]), statistics.mean(e[2] for e in chosen),
                               statistics.median(e[3] for e in chosen))
        if show_trace:
            print("\n%s, ms per Enter: %s" % (name, " ".join("%.0f" % e[3] for e in enters)))
            for card, _, changed, took, burst in enters[9:11] + enters[-1:]:
                print("\n%s, Enter on card %d: %d B changed, %.0f ms" % (name, card, changed, took))
                for item in burst:
                    if item[1] in ("reply", "keypress") or item[2] in ("PutImage", "CopyArea"):
                        print("  %+7.1f ms %-8s %-24s %8d %s" % ((item[0] - burst[0][0]) * 1000, item[1],
                                                                  item[2], item[3], item[4] or ""))
        return rows
    finally:
        process.terminate()
        process.wait()
        time.sleep(0.5)  # the server takes the window down: the next program starts on a bare screen


def mean_summary(summaries):
    sent = statistics.mean(s[0] for s in summaries)
    images = statistics.mean(s[1] for s in summaries)
    properties = statistics.mean(s[2] for s in summaries)
    replies = statistics.mean(len(s[3]) for s in summaries)
    names = {}
    for s in summaries:
        for key, value in s[4].items():
            names[key] = names.get(key, 0) + value / len(summaries)
    return sent, images, properties, replies, names


def report(name, rows, baseline):
    print("\n%s" % name)
    print("  %-20s %10s %10s %10s %7s %8s %8s  %s" % ("", "sent B", "images B", "changed B", "sent/chg",
                                                    "replies", "ms", "replies by request"))
    for label, (s, changed, ms) in rows.items():
        sent, images, properties, replies, names = s
        count = replies if isinstance(replies, (int, float)) else len(replies)
        if label.startswith("idle"):
            sent, images, count = sent / IDLE, images / IDLE, count / IDLE
        ratio = "%7.2f" % (sent / changed) if changed else "%7s" % "-"
        took = "%8.1f" % ms if ms is not None else "%8s" % "-"
        by = ", ".join("%s %.1f" % item for item in sorted(names.items(), key=lambda i: -i[1]))
        print("  %-20s %10.0f %10.0f %10s %s %8.1f %s  %s" % (label, sent, images,
                                                            "%.0f" % changed if changed else "-", ratio,
                                                            count, took, by))
        if label == "first screen":
            print("  %-20s %10.0f B of window properties (the icons among them)" % ("", properties))
        if baseline and label in baseline and ms is not None and baseline[label][2]:
            print("  %-20s time %.2fx the baseline's, bytes %.2fx" % ("", ms / baseline[label][2],
                                                                      sent / baseline[label][0][0]))


IDLE = 5.0


def free_display(first, last):
    for number in range(first, last + 1):
        if os.path.exists("/tmp/.X%d-lock" % number) or os.path.exists("/tmp/.X11-unix/X%d" % number):
            continue
        with open("/proc/net/unix") as sockets:
            if "@/tmp/.X11-unix/X%d\n" % number in sockets.read():
                continue
        return number
    raise SystemExit("no free display among %d-%d" % (first, last))


def main():
    global IDLE
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("--rtt", type=float, default=10, help="round-trip time in ms (10)")
    parser.add_argument("--cards", type=int, default=50)
    parser.add_argument("--display", type=int, default=90, help="first display number to try (90)")
    parser.add_argument("--idle", type=float, default=5, help="seconds of idle measured (5)")
    parser.add_argument("--trace", action="store_true", help="list the requests of a few Enters")
    parser.add_argument("--trainer-only", action="store_true")
    parser.add_argument("--other", help="a second build whose trainer runs too, as \"other\"")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    IDLE = args.idle
    if os.geteuid() == 0 and not args.inside and subprocess.run(["which", "unshare"],
                                                                capture_output=True).returncode == 0:
        os.execvp("unshare", ["unshare", "-n", "sh", "-c", 'ip link set lo up && exec "$0" "$@" --inside',
                              sys.executable, os.path.abspath(__file__)] + sys.argv[1:])
    trainer = os.path.join(args.build, "app", "equation-trainer")
    baseline = os.path.join(args.build, "bench", "card_list")
    for binary in (trainer, baseline):
        if not os.access(binary, os.X_OK):
            raise SystemExit("not built: " + binary)
    display = free_display(args.display, args.display + 8)
    args.proxy_display = display + 1
    size = (1280, 1024)
    xvfb = subprocess.Popen(["Xvfb", ":%d" % display, "-listen", "tcp", "-ac", "-screen", "0", "1280x1024x24"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", 6000 + display)).close()
                break
            except OSError:
                time.sleep(0.05)
        proxy = Proxy(6000 + args.proxy_display, 6000 + display, args.rtt / 1000)
        screen = Screen(":%d" % display)
        xdotool_env = dict(os.environ, DISPLAY=":%d" % display)
        print("load average at start: %s; round trip %.0f ms; %d cards" %
              (" ".join(open("/proc/loadavg").read().split()[:3]), args.rtt, args.cards))
        base_rows = None
        if not args.trainer_only:
            base_rows = run_program("card_list", [baseline, str(args.cards)], args, screen, proxy, size,
                                    args.cards, xdotool_env, args.trace)
        rows = run_program("trainer", [trainer, str(args.cards)], args, screen, proxy, size, args.cards,
                           xdotool_env, args.trace)
        other_rows = None
        if args.other:
            other = os.path.join(args.other, "app", "equation-trainer")
            other_rows = run_program("other", [other, str(args.cards)], args, screen, proxy, size, args.cards,
                                     xdotool_env, args.trace)
        if base_rows:
            report("baseline: bench/card_list", base_rows, None)
        if other_rows:
            report("other: " + args.other, other_rows, base_rows)
        report("trainer", rows, base_rows)
        print("\nload average at end: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
    finally:
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
