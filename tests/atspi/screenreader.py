"""Orca in a test session, its speech read from its debug log.

Orca writes its debug log through a buffered file, so the last lines of a plain file lag behind what
it has spoken. Its log goes to a pseudo-terminal instead, which Python writes line by line; a thread
keeps every line (and a copy in a file, for reading after a failure) and the test waits on the
speech lines ("SPEECH OUTPUT: '...'").
"""

import os
import re
import subprocess
import sys
import threading
import time
import tty

# Orca will not start while any other Orca of the same user runs anywhere on the machine, whatever
# its session: a pupil's own screen reader, or another of these tests at the same time. Each test
# session is private (its own buses, runtime folder and home), so its Orca is started without that
# check, which Orca 43 and 48 call otherOrcas and Orca 51 other_orcas.
LAUNCHER = """
import shutil, sys
path = shutil.which("orca") or "/usr/bin/orca"
namespace = {"__name__": "orca_in_a_test_session", "__file__": path}
exec(compile(open(path).read(), path, "exec"), namespace)
namespace["otherOrcas"] = namespace["other_orcas"] = lambda: []
sys.argv[0] = path
sys.exit(namespace["main"]())
"""

def says(pattern, utterance):
    """The match of an utterance that is the pattern, whoever's wording it is in: Orca 51 ends with a role
    ("... text") where Orca 43 and 48 put a full stop after it. None when it is not."""
    return re.fullmatch(pattern, utterance) or re.fullmatch(pattern, utterance + ".")


# "SPEECH OUTPUT: 'text'", then the voice it was spoken with, which Orca 51 may go on with over the
# next lines.
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)'\s*(?:voice=\S+\s*)?(?:\[?\{.*)?$")
# "BRAILLE LINE:  'text'": what the braille display shows.
BRAILLE = re.compile(r"BRAILLE LINE:\s+'(.*)'\s*$")


class Orca:
    def __init__(self, session, log_path):
        self.session = session
        self.log_path = log_path
        self.lines = []
        self.lock = threading.Lock()
        self.master = self.slave = None
        self.process = None
        # False once Orca has been seen taking xdotool's Insert as a plain key, not as its modifier.
        self.takes_insert = True

    def start(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        # Orca keeps its settings in the user's data folder, here the session's own: every Orca reads
        # it, where Orca 51 no longer takes a folder on its command line.
        data = os.path.join(self.session.root, "data")
        os.makedirs(data)
        env = dict(self.session.env, LANG="C.UTF-8", XDG_DATA_HOME=data)
        self.process = self.session.spawn(
            [sys.executable, "-c", LAUNCHER, "--debug-file", os.ttyname(self.slave)],
            env=env,
            stdout=open(self.log_path + ".out", "w"),
            stderr=open(self.log_path + ".out", "a"),
        )
        threading.Thread(target=self._read, daemon=True).start()
        if self.wait_for(r"Screen reader on\.", 30) is None:
            with open(self.log_path + ".out") as output:
                raise RuntimeError("Orca did not start: " + output.read()[-2000:])

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()  # Orca says "Screen reader off." and ends
            try:
                self.process.wait(10)
            except Exception:
                self.process.kill()

    def command(self, module, name):
        """Runs one of Orca's commands through its remote control on the session bus (Orca 51 and
        later); False where this Orca has none."""
        reply = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.gnome.Orca1.Service",
             "/org/gnome/Orca1/Service/" + module, "org.gnome.Orca1.%s.%s" % (module, name), "boolean:true"],
            env=self.session.env, capture_output=True, text=True)
        return reply.returncode == 0

    def set_property(self, module, name, value):
        """Sets one of Orca's settings through its remote control, value as dbus-send takes it
        ("uint32:0"); False where this Orca has none."""
        reply = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.gnome.Orca1.Service",
             "/org/gnome/Orca1/Service/" + module, "org.freedesktop.DBus.Properties.Set",
             "string:org.gnome.Orca1." + module, "string:" + name, "variant:" + value],
            env=self.session.env, capture_output=True, text=True)
        return reply.returncode == 0

    def _read(self):
        pending = b""
        with open(self.log_path, "wb", buffering=0) as copy:  # whole lines on disk as they come
            while True:
                try:
                    chunk = os.read(self.master, 65536)
                except OSError:
                    return
                if not chunk:
                    return
                copy.write(chunk)
                pending += chunk
                *complete, pending = pending.split(b"\n")
                with self.lock:
                    self.lines.extend(line.decode("utf-8", "replace") for line in complete)

    # ---- speech ----

    def speech(self):
        """Everything spoken so far, one utterance a line, without voice settings."""
        with self.lock:
            lines = list(self.lines)
        spoken = []
        for line in lines:
            match = SPEECH.search(line)
            if match:
                spoken.append(match.group(1))
        return spoken

    def braille(self):
        """Every line the braille display was given so far."""
        with self.lock:
            lines = list(self.lines)
        return [match.group(1) for match in map(BRAILLE.search, lines) if match]

    def mark(self):
        return len(self.speech())

    def wait_for(self, pattern, seconds=5, since=0):
        """The first utterance from index since that matches pattern (fully); None on timeout."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            for utterance in self.speech()[since:]:
                match = says(pattern, utterance)
                if match:
                    return match
            time.sleep(0.05)
        return None

    def drain(self, quiet=0.6, seconds=10):
        """Waits until Orca has logged nothing at all for quiet seconds: every event it was sent is
        handled. Orca 48 drops a queued caret move that a newer one makes obsolete and then reads from
        the last caret it handled, so a key pressed before the caret of the text typed reached it is
        read from a stale caret."""
        deadline = time.monotonic() + seconds
        with self.lock:
            count = len(self.lines)
        since = time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.05)
            with self.lock:
                now = len(self.lines)
            if now != count:
                count, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return

    def settle(self, quiet=0.6, seconds=5):
        """Waits until nothing has been spoken for quiet seconds."""
        deadline = time.monotonic() + seconds
        count, since = self.mark(), time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.05)
            if self.mark() != count:
                count, since = self.mark(), time.monotonic()
            elif time.monotonic() - since >= quiet:
                return
