"""A private desktop session for the assistive-technology tests.

Xvfb is the screen, a D-Bus session bus of our own carries the accessibility bus (at-spi-bus-launcher,
activated through the bus as on a desktop) and the AT-SPI registry. Everything lives in a temporary
folder that is also HOME, so no user setting is read or written and parallel runs do not meet.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import traceback


class SessionError(Exception):
    pass


class Session:
    def __init__(self, screen="1280x1024"):
        self.screen = screen
        self.processes = []
        self.root = None
        self.env = None
        self.trainer = None
        self.keycodes = None  # keysym name: keycode, of the keys the keyboard has unshifted

    # ---- set-up and tear-down ----

    def __enter__(self):
        self.root = tempfile.mkdtemp(prefix="trainer-atspi-")
        for folder in ("home", "run", "config", "cache"):
            os.makedirs(os.path.join(self.root, folder), mode=0o700)
        env = {
            key: value
            for key, value in os.environ.items()
            if not key.startswith(("DBUS_", "AT_SPI", "WAYLAND_", "QT_", "XDG_", "GTK_"))
            and key not in ("DISPLAY", "XAUTHORITY", "SESSION_MANAGER")
        }
        env.update(
            HOME=os.path.join(self.root, "home"),
            XDG_RUNTIME_DIR=os.path.join(self.root, "run"),
            XDG_CONFIG_HOME=os.path.join(self.root, "config"),
            XDG_CACHE_HOME=os.path.join(self.root, "cache"),
            GSETTINGS_BACKEND="memory",
            NO_AT_BRIDGE="0",
            LANG="C.UTF-8",
        )
        self.env = env
        try:
            self._start_display()
            self._start_session_bus()
            self._start_accessibility_bus()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        # This process is the assistive-technology client: it joins the same session.
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "HOME", "GSETTINGS_BACKEND"):
            os.environ[key] = self.env[key]
        return self

    def __exit__(self, *exc):
        for process, group in reversed(self.processes):
            if process.poll() is None:
                try:
                    if group:
                        os.killpg(process.pid, signal.SIGTERM)
                    else:
                        process.terminate()
                except ProcessLookupError:
                    pass
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(5)
        self.processes.clear()
        if self.root:
            shutil.rmtree(self.root, ignore_errors=True)
        return False

    def spawn(self, arguments, group=False, **options):
        """Starts a process in the session; group: in a process group of its own, ended as one."""
        options.setdefault("stdin", subprocess.DEVNULL)
        options.setdefault("env", self.env)
        process = subprocess.Popen(arguments, start_new_session=group, **options)
        self.processes.append((process, group))
        return process

    def _start_display(self):
        reader, writer = os.pipe()
        self.spawn(
            ["Xvfb", "-displayfd", str(writer), "-screen", "0", self.screen + "x24", "-nolisten", "tcp"],
            pass_fds=(writer,),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        os.close(writer)
        number = b""
        with os.fdopen(reader, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip().isdigit():
            raise SessionError("Xvfb reported no display number")
        self.env["DISPLAY"] = ":" + number.strip().decode()

    def _start_session_bus(self):
        # In a group of its own: the services it activates (the accessibility bus and its registry)
        # end with it.
        bus = self.spawn(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            group=True,
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
        )
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise SessionError("dbus-daemon gave no address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _start_accessibility_bus(self):
        # Asking for the accessibility bus's address starts it, as a desktop session does at login;
        # a program that starts later finds it at once.
        deadline = time.monotonic() + 20
        while True:
            reply = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                 "org.a11y.Bus.GetAddress"],
                env=self.env,
                capture_output=True,
                text=True,
            )
            if reply.returncode == 0 and "unix:" in reply.stdout:
                return
            if time.monotonic() > deadline:
                raise SessionError("the accessibility bus did not start: " + reply.stderr.strip())
            time.sleep(0.2)

    # ---- the trainer ----

    def start_trainer(self, binary, arguments, always_on, stderr=None):
        """always_on: turn Qt's bridge on without a screen reader; otherwise the running screen
        reader turns it on, as on a pupil's desktop. stderr: a file for what the trainer writes there."""
        env = dict(self.env, QT_QPA_PLATFORM="xcb")
        if always_on:
            env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.trainer = self.spawn([binary] + list(arguments), env=env, stderr=stderr)
        return self.trainer

    def key(self, *keys):
        """Each key as "KP_Subtract" or "Insert+KP_Home"; a key the keyboard has unshifted goes by its
        keycode. Given a name, xdotool 3.20160805 presses the modifiers of the last of a key type's
        entries for the level it found: newer keymaps give the keypad's operators a type whose
        last entry for the plain level is Alt, so KP_Subtract came as Alt+KP_Subtract."""
        if self.keycodes is None:
            self.keycodes = {}
            table = subprocess.run(["xmodmap", "-pke"], env=self.env, capture_output=True, text=True, check=True)
            for line in table.stdout.splitlines():  # "keycode  82 = KP_Subtract KP_Subtract ..."
                fields = line.split()
                # Keycodes 8 and 9 stay named: xdotool reads a single digit as that digit's key.
                if len(fields) > 3 and fields[0] == "keycode" and fields[2] == "=" and int(fields[1]) >= 10:
                    self.keycodes.setdefault(fields[3], fields[1])
        keys = ["+".join(self.keycodes.get(part, part) for part in key.split("+")) for key in keys]
        subprocess.run(["xdotool", "key", "--delay", "60"] + keys, env=self.env, check=True)

    def type(self, text, delay=60):
        """delay: milliseconds between keys; 0 types as fast as the X server takes them."""
        subprocess.run(["xdotool", "type", "--delay", str(delay), "--", text], env=self.env, check=True)


# ---- equations as they are spoken ----

TERM = re.compile(r"(минус|\+)?\s*(\d*)(x?)\s*")


def side_of(text):
    """(coefficient of x, constant) of one side spoken as "минус 3x + 4 минус x"."""
    coefficient = constant = 0
    position = 0
    text = text.strip()
    while position < len(text):
        match = TERM.match(text, position)
        if not match or match.end() == position or not (match.group(2) or match.group(3)):
            raise ValueError("not an equation side: %r" % text)
        sign = -1 if match.group(1) == "минус" else 1
        if match.group(3):
            coefficient += sign * int(match.group(2) or 1)
        else:
            constant += sign * int(match.group(2))
        position = match.end()
    return coefficient, constant


def root_of(spoken):
    """The whole root of a linear equation as a screen reader reads it."""
    left, right = spoken.split("=")
    a1, b1 = side_of(left)
    a2, b2 = side_of(right)
    if a1 == a2 or (b2 - b1) % (a1 - a2):
        raise ValueError("no single whole root: %r" % spoken)
    return (b2 - b1) // (a1 - a2)


CARD = re.compile(r"Пример (\d+) из (\d+): (.+)")


def card_of(name):
    """(place, count, equation) of a box named as the trainer names it: «Пример 2 из 5: 3x = 6»."""
    match = CARD.fullmatch(name)
    if not match:
        raise ValueError("not a card's box: %r" % name)
    return int(match.group(1)), int(match.group(2)), match.group(3)


def spoken_number(value):
    return ("минус " if value < 0 else "") + str(abs(value))


# ---- stages ----


class Failure(Exception):
    """A check that did not hold; its message says what was seen."""


def run_stages(stages, arguments, after_failure=lambda: None):
    """Runs the stages in order, each given the arguments. They build on each other, so once one fails
    the rest are skipped. True when every stage passed."""
    failed = False
    for stage in stages:
        if failed:
            print("SKIP  %s" % stage.__name__)
            continue
        try:
            stage(*arguments)
            print("PASS  %s" % stage.__name__)
        except Exception as error:
            failed = True
            print("FAIL  %s: %s" % (stage.__name__, error))
            if not isinstance(error, Failure):
                traceback.print_exc()
            after_failure()
    return not failed
