"""A test done from Orca's speech alone.

Orca runs in a private session (session.py) with its debug log standing in for speech (orca.py); the
trainer starts as on a pupil's desktop, with its accessibility turned on by the running screen reader.
Every answer is worked out from what Orca said, never from the program: one right, two wrong; Ctrl+Left
in an answer box is answered on the way. Then
the commands are reached the way a blind pupil reaches them without a pointer, by Orca's flat review
(the keypad) and its left click on the reviewed item: «Новая задача», «Настройка» with the dialog's
cross and «Сохранить», and «Выход».

Usage: tst_orca.py TRAINER_BINARY LOG_FILE
"""

import re
import subprocess
import sys
import time

from screenreader import Orca, says
from session import Failure, Session, root_of, run_stages, spoken_number

EQUATIONS = 3
SAID = 8  # seconds to wait for an utterance; a click by Orca can take a few


def expect(orca, pattern, since, what):
    match = orca.wait_for(pattern, SAID, since)
    if match is None:
        raise Failure("Orca never said %s (%s); it said %r" % (what, pattern, orca.speech()[since:]))
    return match


def expect_in_order(orca, patterns, since, what):
    """Each pattern spoken, in this order, from since on; the matches."""
    matches = []
    for pattern in patterns:
        expect(orca, pattern, since, what)
        spoken = orca.speech()
        index = next(i for i in range(since, len(spoken)) if says(pattern, spoken[i]))
        matches.append(says(pattern, spoken[index]))
        since = index + 1
    return matches


# A box as Orca speaks it: its place in the test, then its equation (group 1).
EQUATION = r"(?:Пример \d+ из \d+: )?(.*\S)(?: read only)? text\."


def card(number, equation=None):
    """Card number's box, by its place and equation; an answered box is read only to Orca 48."""
    return r"Пример %d из %d: (%s)(?: read only)? text\." % (number, EQUATIONS, re.escape(equation) if equation else r".*\S")


def place_told_once(orca, number, since, what):
    """«Пример N из M» is told once, with the box, and not again for the card around it."""
    told = [u for u in orca.speech()[since:] if "Пример %d из %d" % (number, EQUATIONS) in u]
    if len(told) != 1:
        raise Failure("%s: Orca told the place %d times: %r" % (what, len(told), orca.speech()[since:]))


def where_am_i(orca, session, number, verdict, what):
    """Orca's «where am I» (the keypad's Enter) on card number: its place and equation, then its
    verdict when it has one, and none when it is waiting for an answer."""
    orca.settle()
    since = orca.mark()
    session.key("KP_Enter")
    expect(orca, card(number), since, what)
    if verdict:
        expect_in_order(orca, [card(number), re.escape(verdict)], since, what)
    orca.settle()
    said = orca.speech()[since:]
    place_told_once(orca, number, since, what)
    if not verdict and any(re.search(r"Верно|Неверно", u) for u in said):
        raise Failure("%s: the card waiting for an answer was told with a verdict: %r" % (what, said))


def notice(text):
    """A notice as Orca speaks it: the notification that appears on Qt 6.4, the announcement on Qt 6.8."""
    return r"(?:notification )?" + re.escape(text)


def index_of(orca, pattern, since):
    spoken = orca.speech()
    return next(i for i in range(since, len(spoken)) if says(pattern, spoken[i]))


def expect_braille(orca, text, since, what):
    """A braille line that holds text, from the line index since on."""
    for _ in range(SAID * 20):
        if any(text in line for line in orca.braille()[since:]):
            return
        time.sleep(0.05)
    raise Failure("the braille display never showed %s (%r); it showed %r" % (what, text, orca.braille()[since:]))


CARDS = {}  # number: (spoken equation, the answer typed)
BURST = "9876543210"


def full_speed(session, orca):
    """Typed as fast as the X server takes it, with Orca attached (which Qt asks about every key):
    every key arrives, in order, and Orca's «where am I» reads them back."""
    for _ in range(3):
        session.type(BURST, delay=0)
        orca.settle()
        since = orca.mark()
        session.key("KP_Enter")
        expect(orca, r"%s\.?" % BURST, since, "the keys typed at full speed")
        orca.settle()
        subprocess.run(["xdotool", "key", "--delay", "0"] + ["BackSpace"] * len(BURST), env=session.env, check=True)
        orca.settle()
        since = orca.mark()
        session.key("KP_Enter")
        expect(orca, EQUATION, since, "the emptied box")
        orca.settle()
        if any(BURST[:3] in utterance for utterance in orca.speech()[since:]):
            raise Failure("BackSpace at full speed left text behind: %r" % orca.speech()[since:])


def answers(session, orca):
    since = 0
    equation = expect(orca, card(1), since, "the first card")
    orca.settle()
    place_told_once(orca, 1, since, "the first card")
    # Ctrl+Left makes Orca ask for the word at the caret at the end of the text: it must answer, and
    # the trainer go on.
    session.type("-12")
    orca.settle()
    orca.drain()
    since = orca.mark()
    session.key("ctrl+Left")
    expect(orca, r"(минус |-)?12", since, "the word Ctrl+Left moved to")
    session.key("End", "BackSpace", "BackSpace", "BackSpace")
    orca.settle()
    full_speed(session, orca)
    for number, right in ((1, True), (2, False), (3, False)):
        root = root_of(equation.group(1))
        answer = root if right else root + 1
        CARDS[number] = (equation.group(1), answer)
        since, braille_since = orca.mark(), len(orca.braille())
        session.type(str(answer))
        session.key("Return")
        verdict = "Верно" if right else "Неверно, x = " + spoken_number(root)
        if number < EQUATIONS:
            # The verdict as a notice, also on the braille display, then the next card, which has
            # none of its own yet. Orca 43 speaks the notice first; Orca 48 takes a focus event
            # before any announcement that came with it, and speaks it after the card.
            expect(orca, notice(verdict + "."), since, "the verdict on card %d" % number)
            expect_braille(orca, verdict + ".", braille_since, "the verdict on card %d" % number)
            equation = expect(orca, card(number + 1), since, "card %d" % (number + 1))
            orca.settle()
            place_told_once(orca, number + 1, since, "card %d as it came" % (number + 1))
            spoken = orca.speech()[since:]
            verdicts = [i for i, u in enumerate(spoken) if says(r"(?:notification )?(?:Верно|Неверно).*", u)]
            if len(verdicts) != 1:
                raise Failure("card %d's verdict was told %d times: %r" % (number, len(verdicts), spoken))
            as_notification = spoken[verdicts[0]].startswith("notification") or (
                verdicts[0] > 0 and spoken[verdicts[0] - 1].rstrip(".") == "notification")
            if as_notification and verdicts[0] > index_of(orca, card(number + 1), since) - since:
                raise Failure("Orca 43 heard the notice on card %d after the next card: %r" % (number, spoken))
            if number == 1:
                where_am_i(orca, session, 2, None, "«where am I» on the card waiting for an answer")
        else:
            end = r"%s\. Правильных ответов: 1\. Ошибок: 2\. Оценка: ([2-5])\." % re.escape(verdict)
            mark = expect(orca, r"(?:notification )?" + end, since, "the last verdict, the counts and the mark")
            expect_braille(orca, "Оценка: %s." % mark.group(1), braille_since, "the mark")


def status_bar(session, orca):
    """Orca's status-bar command (Insert+KP_Enter twice) reads the counts, the mark and the clock."""
    orca.settle()
    since = orca.mark()
    session.key("Insert+KP_Enter", "Insert+KP_Enter")
    told = r"(?:.* )?status ?bar\.?"
    if orca.wait_for(told, SAID, since) is None:
        # Orca 51 takes xdotool's Insert as its modifier for none of these keys (its log shows them as
        # a plain KP_Enter, where am I); its remote control runs the same command.
        orca.settle()
        since = orca.mark()
        if orca.command("WhereAmIPresenter", "PresentStatusBar"):
            print("SKIP  the status bar by its keys: this Orca took no key as Orca-modified; asked through "
                  "its remote control")
            orca.takes_insert = False
    expect(orca, told, since, "the status bar")
    orca.settle()
    said = " ".join(orca.speech()[since:])
    for item in (r"Правильных ответов: 1", r"Ошибок: 2", r"Оценка: [2-5]", r"Время \d\d:\d\d"):
        if not re.search(item, said):
            raise Failure("the status bar was read without %r: %r" % (item, said))


def review(session, orca):
    """Back over the answered cards with Shift+Tab, as a pupil checks the work: each card tells its
    equation and its own verdict, worked out here from what Orca said of it when it was new."""
    for number in range(EQUATIONS - 1, 0, -1):
        spoken_equation, answer = CARDS[number]
        root = root_of(spoken_equation)
        verdict = "Верно" if answer == root else "Неверно, x = " + spoken_number(root)
        orca.settle()
        since = orca.mark()
        session.key("shift+Tab")
        expect_in_order(orca, [card(number, spoken_equation), re.escape(verdict + ".")], since,
                        "card %d on the way back" % number)
        orca.settle()
        place_told_once(orca, number, since, "card %d on the way back" % number)
        where_am_i(orca, session, number, verdict + ".", "«where am I» on card %d" % number)
    session.key("Tab", "Tab")
    orca.settle()


REMOTE_HOME = []  # told once that the top of the window was asked through the remote control


def review_home(session, orca):
    """Flat review to the top left of the window: Insert+KP_Home, or where this Orca takes xdotool's
    Insert as a plain key (the status bar found it so) the same command through its remote control.
    Orca 51 begins a fresh review at the focus on the next key after a remote command unless flat
    review leaves the focus alone, so it is told to, and the walk goes on by the keypad's keys."""
    if orca.takes_insert:
        session.key("Insert+KP_Home")
        return
    if not REMOTE_HOME:
        if not orca.set_property("FlatReviewPresenter", "FocusTracking", "uint32:0"):
            raise Failure("this Orca took Insert as its modifier for no key and has no remote control")
        print("SKIP  flat review's top of the window by its keys (Insert+KP_Home): this Orca took no key as "
              "Orca-modified; asked through its remote control")
        REMOTE_HOME.append(True)
    if not orca.command("FlatReviewPresenter", "GoHome"):
        raise Failure("this Orca's remote control has no flat review")


def review_to(session, orca, item, limit=60):
    """Moves Orca's flat review from the top of the window to the item spoken as item."""
    orca.settle()
    since = orca.mark()
    review_home(session, orca)
    orca.settle(0.3)
    for _ in range(limit):
        spoken = [utterance.strip() for utterance in orca.speech()[since:]]
        if spoken and spoken[-1] == item:
            return
        since = orca.mark()
        session.key("KP_Right")
        if orca.wait_for(r".+", 2, since) is None:
            break  # the end of the window
        orca.settle(0.2)
    raise Failure("flat review never reached %r" % item)


# The dialog as it opens: its name, then its first box. Orca 51 leaves out the role when it comes
# back to a dialog it has told before.
DIALOG = (r"Настройка(?: dialog)?", r"Количество примеров text\.")


def click(session, orca, item, pattern, what):
    """pattern: what Orca says after the click, or a tuple of what it says in that order."""
    review_to(session, orca, item)
    since = orca.mark()
    session.key("KP_Divide")
    if isinstance(pattern, tuple):
        return expect_in_order(orca, pattern, since, what)[-1]
    return expect(orca, pattern, since, what)


def commands(session, orca):
    session.key("KP_Subtract")  # into flat review
    expect(orca, r"Entering flat review\.", 0, "that flat review began")
    click(session, orca, "Новая", card(1), "the first card of a new test")

    click(session, orca, "Настройка", DIALOG, "the dialog")
    # The dialog's cross closes it, and the focus is back on the answer box.
    click(session, orca, "Закрыть", EQUATION, "the answer box after the dialog")
    if session.trainer.poll() is not None:
        raise Failure("the cross closed the trainer instead of the dialog")

    click(session, orca, "Настройка", DIALOG, "the dialog again")
    click(session, orca, "Сохранить", card(1), "the new test Сохранить starts")

    review_to(session, orca, "Выход")
    session.key("KP_Divide")
    try:
        code = session.trainer.wait(SAID)
    except Exception:
        raise Failure("Выход did not close the trainer")
    if code != 0:
        raise Failure("the trainer ended with code %d" % code)


STAGES = [answers, status_bar, review, commands]


def main():
    binary, log = sys.argv[1], sys.argv[2]
    passed = False
    with Session() as session:
        orca = Orca(session, log)
        try:
            orca.start()
            with open(log + ".trainer-stderr", "w") as stderr:
                session.start_trainer(binary, [str(EQUATIONS), "2", "10"], always_on=False, stderr=stderr)
                passed = run_stages(STAGES, (session, orca))
            # Each is a key Qt held back for Orca's answer until its wait ran out (see the report of
            # the run): told, not failed, as no key was lost.
            with open(log + ".trainer-stderr") as stderr:
                waits = sum("keyEventError" in line for line in stderr)
            print("Qt's key round trip to Orca ran out of time %d times" % waits)
        finally:
            orca.stop()
            print("Orca said:")
            for utterance in orca.speech():
                print("  " + utterance)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
