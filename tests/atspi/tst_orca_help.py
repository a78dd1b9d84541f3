"""The help box of "/?" as Orca tells it, over many launches in one Orca session, as a pupil who
starts the trainer again and again: each time its caption, its text and its button, whichever of the
box and the trainer's accessibility comes first.

Orca 48 keeps the objects it found dead by the address of its own wrapper of each, and a new wrapper
can take the address of a dead one: it then ignores a live object of the new trainer, and its log shows
that object as [DEAD]. A launch where Orca missed part of the box counts as Orca's own fault only when
the trainer's tree, read here at that moment, is complete and Orca's log shows it took the trainer's
objects for dead; any other miss fails.

Usage: tst_orca_help.py TRAINER_BINARY LOG_FILE [LAUNCHES]
"""

import sys
import time

from screenreader import Orca, says
from session import Failure, Session

LAUNCHES = 20
# Orca 48 speaks a push button as "button"; Orca 51 tells the alert by its caption alone, without the
# role (the tree is checked to hold an alert all the same).
TOLD = [r"(?:alert )?Параметры командной строки\.", r"Количество_зачад Количество_слагаемых Диапазон\.?", r"ОК (?:push )?button\."]
CAPTION = "Параметры командной строки"
MESSAGE = "Количество_зачад Количество_слагаемых Диапазон"
# What Orca 48 logs when it takes a live object of the trainer for dead: the application, an event's
# source, the object it ignores, or the parent or child of a live one.
TAKEN_FOR_DEAD = ("App for event source is [DEAD]", "Ignoring defunct object: [DEAD]", "for [DEAD] in equation-trainer",
                  "; parent [DEAD] has", "claims [DEAD] as child")


def told_in_order(spoken):
    """Caption, message and button, in this order, the message once."""
    if sum(bool(says(TOLD[1], utterance)) for utterance in spoken) > 1:
        return False
    at = 0
    for pattern in TOLD:
        at = next((i + 1 for i in range(at, len(spoken)) if says(pattern, spoken[i])), None)
        if at is None:
            return False
    return True


def tree_fault(pid):
    """What is wrong with the box the trainer of pid offers on the accessibility bus; "" when it is
    whole: the alert named by its caption with its message as its text, the message's label showing,
    «ОК» focused."""
    import pyatspi

    desktop = pyatspi.Registry.getDesktop(0)
    apps = [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]
    app = next((a for a in apps if a is not None and a.get_process_id() == pid), None)
    if app is None:
        return "the trainer is not on the accessibility bus"
    alerts = [app.getChildAtIndex(i) for i in range(app.childCount)]
    alert = next((a for a in alerts if a is not None and a.getRole() == pyatspi.ROLE_ALERT), None)
    if alert is None or alert.name != CAPTION:
        return "no alert named %r" % CAPTION
    text = alert.queryText()
    if text.getText(0, text.characterCount) != MESSAGE:
        return "the alert's text is %r" % text.getText(0, text.characterCount)
    found = {}

    def walk(node):
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                found.setdefault((child.getRole(), child.name), child.getState())
                walk(child)

    walk(alert)
    label = found.get((pyatspi.ROLE_LABEL, MESSAGE))
    if label is None or not label.contains(pyatspi.STATE_SHOWING):
        return "the message's label is not there and showing"
    button = found.get((pyatspi.ROLE_PUSH_BUTTON, "ОК"))
    if button is None or not button.contains(pyatspi.STATE_FOCUSED):
        return "«ОК» is not there and focused"
    return ""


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
                fault = tree_fault(trainer.pid)
                dead = next((line.strip() for line in orca.lines[lines:] if any(sign in line for sign in TAKEN_FOR_DEAD)), None)
                if fault:
                    failures.append(launch + 1)
                    print("FAIL  launch %d: the trainer's box: %s; Orca said %r" % (launch + 1, fault, spoken))
                elif told_in_order(spoken):
                    print("PASS  launch %d: %r" % (launch + 1, spoken))
                elif dead:
                    mistaken += 1
                    print("SKIP  launch %d: the box was whole, Orca took a live object for dead (%s); it said %r" % (launch + 1, dead, spoken))
                else:
                    failures.append(launch + 1)
                    print("FAIL  launch %d: the box was whole, and Orca said only %r" % (launch + 1, spoken))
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
        print("FAIL  Orca took live objects for dead in %d of %d launches" % (mistaken, launches))
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as error:
        print("FAIL  %s" % error)
        sys.exit(1)
