"""The built trainer as an AT-SPI client meets it, over the real accessibility bus.

A private session (session.py) runs the trainer on Xvfb; this process is the client, with pyatspi,
and types as a pupil does with xdotool. The stages share one trainer and run in order; once one fails
the rest are skipped, as they build on it. Roots are read from the answer box's accessible name, so
the check of the spoken equation is also what the answers rest on.

Usage: tst_atspi.py TRAINER_BINARY; TRAINER_ATSPI_SCREEN=WIDTHxHEIGHT sets Xvfb's screen (1280x1024).
"""

import os
import re
import sys
import time

from session import Failure, Session, card_of, root_of, run_stages, spoken_number

EQUATIONS = 3
ACTION_TIMEOUT = 0.8  # what libatspi waits for a reply by default


# The names these checks use, from the role itself: libatspi 2.56 calls a push button "button".
ROLE_NAMES = {"push button": "PUSH_BUTTON", "frame": "FRAME", "dialog": "DIALOG", "application": "APPLICATION",
              "panel": "PANEL", "text": "TEXT", "label": "LABEL", "image": "IMAGE", "icon": "ICON",
              "filler": "FILLER", "status bar": "STATUS_BAR", "notification": "NOTIFICATION"}


def role_of(node):
    import pyatspi

    role = node.getRole()
    for name, constant in ROLE_NAMES.items():
        if role == getattr(pyatspi, "ROLE_" + constant):
            return name
    return node.getRoleName()


def check(condition, message):
    if not condition:
        raise Failure(message)


class Client:
    def __init__(self, session):
        # pyatspi joins the session's buses when it is first imported.
        import pyatspi
        from gi.repository import GLib

        self.pyatspi = pyatspi
        self.context = GLib.MainContext.default()
        self.session = session
        self.events = []
        self.announcements = []  # what Qt 6.8 announces
        pyatspi.Registry.registerEventListener(
            self.record,
            "object:state-changed:focused",
            "object:state-changed:showing",
            "object:text-caret-moved",
            "object:text-changed",
            "object:property-change:accessible-description",
            "object:children-changed",
            "object:announcement",
        )
        self.app = None

    # ---- events ----

    def record(self, event):
        try:
            source = event.source
            role, name = role_of(source), source.name
            parent = source.parent.name if source.parent else ""
        except Exception:  # the source may already be gone
            role = name = parent = "?"
        self.events.append((str(event.type), event.detail1, role, name, parent))
        if str(event.type).startswith("object:announcement"):
            self.announcements.append(str(event.any_data))

    def pump(self, seconds, until=None):
        """Delivers events for up to seconds, or until the condition holds; returns whether it did."""
        deadline = time.monotonic() + seconds
        while True:
            while self.context.pending():
                self.context.iteration(False)
            if until is not None and until():
                return True
            if time.monotonic() > deadline:
                return until is None
            time.sleep(0.02)

    # ---- the tree ----

    def find_app(self):
        def look():
            desktop = self.pyatspi.Registry.getDesktop(0)
            for index in range(desktop.childCount):
                app = desktop.getChildAtIndex(index)
                if app is not None and app.name == "equation-trainer":
                    self.app = app
                    return True
            return False

        check(self.pump(20, look), "the trainer never appeared on the accessibility bus")

    def nodes(self, root=None):
        """Every node under root (the application by default), depth first."""
        found = []

        def walk(node):
            found.append(node)
            for index in range(node.childCount):
                child = node.getChildAtIndex(index)
                if child is not None:
                    walk(child)

        walk(root or self.app)
        return found

    def find(self, role, name, root=None):
        for node in self.nodes(root):
            if role_of(node) == role and node.name == name:
                return node
        return None

    def wait_for(self, role, name, seconds=5):
        found = []
        self.pump(seconds, lambda: found.append(self.find(role, name)) or found[-1] is not None)
        check(found and found[-1] is not None, "no %s named %r appeared" % (role, name))
        return found[-1]

    def has(self, node, state):
        return node.getState().contains(state)

    def focused_box(self):
        for node in self.nodes():
            if role_of(node) == "text" and self.has(node, self.pyatspi.STATE_FOCUSED):
                return node
        return None

    def box_named(self, number):
        """The answer box named by its place «Пример N из M: ...», or None."""
        for node in self.nodes():
            if role_of(node) == "text" and node.name.startswith("Пример %d из %d: " % (number, EQUATIONS)):
                return node
        return None

    def box_of_card(self, number):
        box = self.box_named(number)
        check(box is not None, "no box named Пример %d из %d" % (number, EQUATIONS))
        return box.parent, box

    def press(self, node):
        """The press action, which must return at once whatever the press starts."""
        action = node.queryAction()
        names = [action.getName(index).lower() for index in range(action.nActions)]
        check("press" in names, "%r offers no press action: %r" % (node.name, names))
        started = time.monotonic()
        action.doAction(names.index("press"))
        spent = time.monotonic() - started
        check(spent < ACTION_TIMEOUT, "pressing %r took %.2f s" % (node.name, spent))

    def noticed(self, text):
        """Whether text was told as a notice: announced (Qt 6.8), or a notification whose label holds it
        (Qt 6.4), which is where a braille display reads it."""
        if text in self.announcements:
            return True
        for node in self.nodes():
            if role_of(node) == "notification" and node.childCount == 1:
                label = node.getChildAtIndex(0)
                if role_of(label) == "label" and label.name == text:
                    return True
        return False

    def text_of(self, node):
        text = node.queryText()
        return text.getText(0, text.characterCount)


# ---- the stages ----


def check_clean(client, root):
    """Nothing decorative or unnamed, and no minus that speech would drop."""
    for node in client.nodes(root):
        role, name, description = role_of(node), node.name, node.description
        check(role not in ("image", "icon", "filler"), "decoration is presented: %s %r" % (role, name))
        check(role != "label" or name, "a nameless label is presented")
        check("-" not in name + description, "a hyphen-minus would go unspoken: %r %r" % (name, description))


def tree(client):
    client.find_app()
    p = client.pyatspi
    frame = client.wait_for("frame", "Решение линейных уравнений", 10)
    check(client.pump(10, lambda: client.focused_box() is not None), "no answer box has the focus")
    card, box = client.box_of_card(1)
    check(client.has(box, p.STATE_FOCUSED), "the first card's box does not have the focus")
    check(client.has(box, p.STATE_EDITABLE), "the first card's box is not editable")
    root_of(card_of(box.name)[2])  # the name is the place and the equation, as it is spoken
    # The place is told once: by the box and its label, never by the card around them.
    check(card.name == "", "the card is named %r as well as its box" % card.name)
    check(client.find("label", box.name, card) is not None, "no label of the box reads %r" % box.name)
    check_clean(client, frame)
    check_geometry(client, frame, card, box)
    for name in ("Новая задача", "Настройка", "Выход", "Закрыть"):
        button = client.find("push button", name, frame)
        check(button is not None, "no button %r" % name)
        check(client.has(button, p.STATE_SENSITIVE), "%r is not sensitive" % name)


def extents(node):
    box = node.queryComponent().getExtents(0)  # screen coordinates
    return box.x, box.y, box.width, box.height


def within(inner, outer, slack=1):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return x >= ox - slack and y >= oy - slack and x + w <= ox + ow + slack and y + h <= oy + oh + slack


def check_geometry(client, frame, card, box):
    """Where a screen reader clicks and a magnifier looks: in the screen's pixels, whatever Qt's scale."""
    width, height = (int(side) for side in client.session.screen.split("x"))
    check(extents(frame) == (0, 0, width, height), "the window lies at %r on a %s screen" % (extents(frame), client.session.screen))
    p = client.pyatspi
    for node in client.nodes(frame):
        if client.has(node, p.STATE_SHOWING) and role_of(node) != "frame":
            check(within(extents(node), extents(frame)), "%s %r lies at %r, off the window" % (role_of(node), node.name, extents(node)))
    check(within(extents(box), extents(card)), "the answer box lies at %r, off its card at %r" % (extents(box), extents(card)))
    settings = extents(client.find("push button", "Настройка", frame))
    check(settings[0] > width // 2 and settings[2] < width // 4, "«Настройка» lies at %r" % (settings,))


def word_query(client):
    # The query a screen reader makes on Ctrl+Left: the word at the caret at the end of the text.
    _, box = client.box_of_card(1)
    client.session.type("-12")
    check(client.pump(5, lambda: client.text_of(box) == "-12"), "typing reached the box as %r" % client.text_of(box))
    text = box.queryText()
    p = client.pyatspi
    for boundary, wanted in (
        (p.TEXT_BOUNDARY_WORD_START, ("-12", 0, 3)),
        (p.TEXT_BOUNDARY_WORD_END, ("-12", 0, 3)),
        (p.TEXT_BOUNDARY_LINE_START, ("-12", 0, 3)),
        (p.TEXT_BOUNDARY_CHAR, ("", 3, 3)),
    ):
        started = time.monotonic()
        got = tuple(text.getTextAtOffset(3, boundary))
        spent = time.monotonic() - started
        check(spent < ACTION_TIMEOUT, "the query at the end took %.2f s" % spent)
        check(got == wanted, "text at the end by boundary %s: %r, not %r" % (boundary, got, wanted))
    client.session.key("ctrl+Left", "ctrl+Right", "End", "BackSpace", "BackSpace", "BackSpace")
    check(client.pump(5, lambda: client.text_of(box) == ""), "the box still holds %r" % client.text_of(box))


def dialog(client):
    p = client.pyatspi
    _, box = client.box_of_card(1)
    equation = box.name
    client.press(client.find("push button", "Настройка"))
    settings = client.wait_for("dialog", "Настройка")
    check(client.has(settings, p.STATE_MODAL), "the dialog is not modal")
    check(client.pump(5, lambda: client.has(settings, p.STATE_SHOWING)), "the dialog is not showing")
    for index in range(client.app.childCount):
        check_clean(client, client.app.getChildAtIndex(index))
    holder = settings.parent
    check(role_of(holder) in ("frame", "application"), "the dialog lies in a %s" % role_of(holder))
    check(role_of(holder) == "application" or client.has(holder, p.STATE_SENSITIVE),
          "the window that holds the dialog is insensitive")
    for name in ("Количество примеров", "Количество слагаемых", "Диапазон"):
        check(client.find("text", name, settings) is not None, "the dialog has no box %r" % name)
    close = client.find("push button", "Закрыть", settings)
    save = client.find("push button", "Сохранить", settings)
    check(close is not None and save is not None, "the dialog lacks its two buttons")
    for button in (close, save):
        check(client.has(button, p.STATE_SENSITIVE), "the dialog's %r is not sensitive" % button.name)

    # Behind it everything is out of reach, however it is asked.
    behind = [
        node
        for node in client.nodes()
        if role_of(node) in ("push button", "text") and not _inside(node, settings)
    ]
    check(len(behind) >= 7, "too few controls behind the dialog: %d" % len(behind))
    for node in behind:
        check(not client.has(node, p.STATE_SENSITIVE), "%s %r is sensitive behind the dialog" % (role_of(node), node.name))
    client.press(client.find("push button", "Новая задача"))
    client.press(next(node for node in behind if node.name == "Закрыть"))
    box.queryEditableText().insertText(0, "7", 1)
    client.session.key("Return", "Escape")  # they mean nothing in the dialog
    # Nor can the focus be taken behind it: what is typed stays in the dialog.
    box.queryComponent().grabFocus()
    client.pump(0.3)
    client.session.type("7")
    tasks = client.find("text", "Количество примеров", settings)
    check(client.pump(5, lambda: client.text_of(tasks) == "7"), "typing after grabbing the focus behind went elsewhere")
    client.session.key("BackSpace")
    client.session.type(str(EQUATIONS))
    check(client.pump(5, lambda: client.text_of(tasks) == str(EQUATIONS)), "the dialog's box reads %r" % client.text_of(tasks))
    client.pump(0.5)
    check(client.session.trainer.poll() is None, "the cross behind the dialog closed the trainer")
    _, box = client.box_of_card(1)
    check(box.name == equation, "a new test started behind the dialog")
    check(client.text_of(box) == "", "the box behind the dialog was edited: %r" % client.text_of(box))
    check(client.has(settings, p.STATE_SHOWING), "the dialog went away")

    client.press(close)
    check(client.pump(5, lambda: client.find("dialog", "Настройка") is None or not client.has(settings, p.STATE_SHOWING)),
          "the dialog's cross did not close it")
    check(client.pump(5, lambda: client.has(box, p.STATE_FOCUSED)), "the box did not get the focus back")
    for node in behind:
        check(client.has(node, p.STATE_SENSITIVE) or role_of(node) == "text" and node != box,
              "%r stayed insensitive after the dialog" % node.name)


def _inside(node, container):
    while node is not None:
        if node == container:
            return True
        node = node.parent
    return False


def answers(client):
    # One right, then two wrong: after each Enter the verdict is told as a notice and kept by the
    # answered box, and the next box must take the focus before it says anything else, with no verdict
    # of its own.
    p = client.pyatspi
    for number, right in ((1, True), (2, False), (3, False)):
        card, box = client.box_of_card(number)
        root = root_of(card_of(box.name)[2])
        answer = root if right else root + 1
        client.session.type(str(answer))
        check(client.pump(5, lambda: client.text_of(box) == str(answer)), "the answer did not reach card %d" % number)
        mark = len(client.events)
        client.session.key("Return")
        verdict = "Верно" if right else "Неверно, x = " + spoken_number(root)
        check(client.pump(5, lambda: client.find("label", verdict, card) is not None),
              "card %d's badge is not read as %r" % (number, verdict))
        if number < EQUATIONS:
            following = "Пример %d из %d: " % (number + 1, EQUATIONS)
            from_box = lambda: [e for e in client.events[mark:] if e[2] == "text" and e[3].startswith(following)]
            check(client.pump(5, lambda: any(e[0] == "object:state-changed:focused" and e[1] for e in from_box())),
                  "the box of %s never told of its focus" % following)
            seen = from_box()
            focus = next(i for i, e in enumerate(seen) if e[0] == "object:state-changed:focused" and e[1])
            early = [e for e in seen[:focus] if e[0].startswith(("object:text-caret-moved", "object:text-changed"))]
            check(not early, "the new box told of its text before its focus: %r" % (early,))
            _, next_box = client.box_of_card(number + 1)
            check(box.description == verdict + ".", "card %d's box describes %r" % (number, box.description))
            check(next_box.description == "", "the unanswered box describes %r" % next_box.description)
            check(client.pump(5, lambda: client.noticed(verdict + ".")), "the verdict on card %d was not noticed" % number)
            check(not client.has(box, p.STATE_EDITABLE), "the answered box is still editable")
        else:
            check(client.pump(5, lambda: box.description.startswith(verdict + ".")),
                  "the last box's description is %r" % box.description)
            check(client.has(box, p.STATE_FOCUSED), "the last box lost the focus")
            description = box.description
            for label in ("Правильных ответов: 1", "Ошибок: 2"):
                check(label + "." in description, "the counts are not told: %r" % description)
                check(client.find("label", label) is not None, "the status bar does not read %r" % label)
            marks = [node.name for node in client.nodes() if role_of(node) == "label" and node.name.startswith("Оценка: ")]
            check(len(marks) == 1 and description.endswith(" " + marks[0] + "."), "the mark is not told: %r" % description)
            check(client.pump(5, lambda: client.noticed(description)), "the end of the test was not noticed")
            # The status bar holds the counts, the mark and the clock, named as a clock.
            bars = [node for node in client.nodes() if role_of(node) == "status bar"]
            check(len(bars) == 1, "%d status bars" % len(bars))
            items = [node.name for node in client.nodes(bars[0]) if role_of(node) == "label"]
            clocks = [item for item in items if re.fullmatch(r"Время \d\d:\d\d", item)]
            check(len(clocks) == 1 and sorted(set(items) - set(clocks)) == sorted(["Правильных ответов: 1", "Ошибок: 2", marks[0]]),
                  "the status bar reads %r" % items)


def review(client):
    """Back over the answered cards with Shift+Tab: each box tells its own verdict, worked out here from
    its equation and the answer it holds."""
    p = client.pyatspi
    for number in range(EQUATIONS - 1, 0, -1):
        _, box = client.box_of_card(number)
        client.session.key("shift+Tab")
        check(client.pump(5, lambda: client.has(box, p.STATE_FOCUSED)), "Shift+Tab did not reach card %d" % number)
        root = root_of(card_of(box.name)[2])
        right = int(client.text_of(box)) == root
        verdict = "Верно." if right else "Неверно, x = %s." % spoken_number(root)
        check(box.description == verdict, "card %d's box describes %r, not %r" % (number, box.description, verdict))
    client.session.key("Tab", "Tab")  # back to the last card
    _, last = client.box_of_card(EQUATIONS)
    check(client.pump(5, lambda: client.has(last, p.STATE_FOCUSED)), "Tab did not come back to the last card")


def new_test(client):
    p = client.pyatspi
    client.press(client.find("push button", "Новая задача"))
    check(client.pump(5, lambda: client.box_named(2) is None),
          "the old cards stayed")
    _, box = client.box_of_card(1)
    check(client.pump(5, lambda: client.has(box, p.STATE_FOCUSED)), "the new test's box has no focus")
    check(box.description == "", "the new test's first box says %r" % box.description)

    # A started answer tells the old test from the one Сохранить starts.
    client.session.type("5")
    check(client.pump(5, lambda: client.text_of(box) == "5"), "typing did not reach the new test's box")
    client.press(client.find("push button", "Настройка"))
    settings = client.wait_for("dialog", "Настройка")
    client.press(client.find("push button", "Сохранить", settings))
    check(client.pump(5, lambda: not client.has(settings, p.STATE_SHOWING)), "Сохранить did not close the dialog")

    def fresh_box_focused():
        focused = client.focused_box()
        return focused is not None and focused.name.startswith("Пример 1 из %d: " % EQUATIONS) and client.text_of(focused) == ""

    check(client.pump(5, fresh_box_focused), "Сохранить started no test with its first box focused")


def quit(client):
    frame_cross = client.find("push button", "Закрыть")
    try:
        client.press(frame_cross)
    except Exception as error:
        # The trainer closes at once; it may be gone before the reply to the press reaches us.
        check("no longer exists" in str(error), "pressing the cross failed: %s" % error)
    try:
        code = client.session.trainer.wait(5)
    except Exception:
        raise Failure("the header's cross did not close the trainer")
    check(code == 0, "the trainer ended with code %d" % code)


STAGES = [tree, word_query, dialog, answers, review, new_test, quit]


def main():
    binary = sys.argv[1]
    with Session(os.environ.get("TRAINER_ATSPI_SCREEN", "1280x1024")) as session:
        # Listening before the trainer starts, as a screen reader does: once, in a fresh Debian 13 root,
        # a listener that came after the trainer heard none of its events (Qt's bridge learns from the
        # registry which events are listened to, and a trainer still starting can miss that word).
        client = Client(session)
        session.start_trainer(binary, [str(EQUATIONS), "2", "10"], always_on=True)

        def last_events():
            print("      last events:")
            for event in client.events[-15:]:
                print("        %r" % (event,))

        passed = run_stages(STAGES, (client,), last_events)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
