"""The help box of "/?" as Orca tells it, over many launches in one Orca session, as a pupil who
starts the trainer again and again: each time its caption, its text and its button, whichever of the
box and the trainer's accessibility comes first.

Usage: tst_orca_help.py TRAINER_BINARY LOG_FILE [LAUNCHES]
"""

import re
import sys
import time

from screenreader import Orca
from session import Failure, Session

LAUNCHES = 10
# Orca 48 speaks a push button as "button".
TOLD = [r"alert Параметры командной строки\.", r"Количество_зачад Количество_слагаемых Диапазон\.?", r"ОК (?:push )?button\."]
# Orca 48 keeps a list of objects it found dead, keyed by the Python object of each; a new trainer's
# object can be given the place of one from the trainer before, and Orca then ignores it.
TAKEN_FOR_DEAD = "App for event source is [DEAD]"


def told_in_order(spoken):
    at = 0
    for pattern in TOLD:
        at = next((i + 1 for i in range(at, len(spoken)) if re.fullmatch(pattern, spoken[i])), None)
        if at is None:
            return False
    return True


def main():
    binary, log = sys.argv[1], sys.argv[2]
    launches = int(sys.argv[3]) if len(sys.argv) > 3 else LAUNCHES
    failures, mistaken = [], 0
    with Session() as session:
        orca = Orca(session, log)
        try:
            orca.start()
            for launch in range(launches):
                orca.settle()
                since, lines = orca.mark(), len(orca.lines)
                trainer = session.start_trainer(binary, ["/?"], always_on=False)
                deadline = time.monotonic() + 8
                while time.monotonic() < deadline and not told_in_order(orca.speech()[since:]):
                    time.sleep(0.1)
                orca.settle()
                spoken = orca.speech()[since:]
                if told_in_order(spoken):
                    print("PASS  launch %d: %r" % (launch + 1, spoken))
                elif any(TAKEN_FOR_DEAD in line for line in orca.lines[lines:]):
                    mistaken += 1
                    print("SKIP  launch %d: Orca took the new trainer for the one before; it said %r" % (launch + 1, spoken))
                else:
                    failures.append(launch + 1)
                    print("FAIL  launch %d: Orca said %r" % (launch + 1, spoken))
                session.key("Return")  # the box closes and the test starts
                if trainer.poll() is not None:
                    failures.append(launch + 1)
                    print("FAIL  launch %d: the trainer ended with code %d" % (launch + 1, trainer.returncode))
                orca.settle()  # the first card, spoken before the pupil closes the trainer
                trainer.terminate()
                trainer.wait(10)
                time.sleep(1)  # Orca lets go of the trainer that went
        finally:
            orca.stop()
    if mistaken > launches // 2:
        print("FAIL  Orca took %d of %d launches for the trainer before" % (mistaken, launches))
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as error:
        print("FAIL  %s" % error)
        sys.exit(1)
