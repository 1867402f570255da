"""Files between the two computers of the viewing journeys.

A shares its screen and lets B control, as in viewing_journeys.py. A file of 50 MB goes each way through "Send files"
and Qt's own file dialog: B's from the floating tools over the picture, A's from its share window. Another is dragged
from a window on B's screen, as from a file manager, and dropped on B's picture of A. Each arrives in the receiver's
Downloads folder byte for byte, its progress is shown while it moves, and "Show in folder" asks the file manager
(played by the journey on its own session bus) to show it.

Everything is driven over the accessibility bus and with xdotool."""

import hashlib
import os
import re
import subprocess

import varno_journey as vj
from varno_journey import Journey, pyatspi
from viewing_journeys import Pair, Texts, extents, on_screen, shown, wait_shown, xdotool

from gi.repository import Gio, GLib

SCREENSHOTS = os.path.join(vj.build_dir(), "screenshots")
FIFTY_MB = 50 * 1024 * 1024
A_FILES_SIZE = (1280, 1024)
# A point over the share page in A's window, where the wheel scrolls it.
SHARE_PAGE = (300, 450)
PROGRESS = re.compile(r"^(Receiving|Sending) 1 file · (\d+)%$")

FILE_MANAGER = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="uris" direction="in"/>
      <arg type="s" name="startupId" direction="in"/>
    </method>
    <method name="ShowFolders">
      <arg type="as" name="uris" direction="in"/>
      <arg type="s" name="startupId" direction="in"/>
    </method>
  </interface>
</node>"""


class FileManager:
    """A file manager on the journey's own session bus that writes down what it is asked to show. It holds its name
    before any program asks for it, so that no program falls back to opening a folder."""

    NAME = "org.freedesktop.FileManager1"

    def __init__(self):
        self.shown_items = []
        self._node = Gio.DBusNodeInfo.new_for_xml(FILE_MANAGER)
        self._bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self._bus.register_object("/org/freedesktop/FileManager1", self._node.interfaces[0], self._called, None, None)
        answer = self._bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "RequestName", GLib.Variant("(su)", (self.NAME, 4)), GLib.VariantType("(u)"),
                                     Gio.DBusCallFlags.NONE, -1, None)
        if answer.unpack()[0] != 1:
            raise vj.JourneyError("the file manager's name is taken on the journey's bus")

    def _called(self, _connection, _sender, _path, _interface, method, parameters, invocation):
        if method == "ShowItems":
            self.shown_items.extend(parameters.unpack()[0])
        invocation.return_value(None)


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as data:
        for block in iter(lambda: data.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def random_file(folder, name, size):
    path = os.path.join(folder, name)
    with open(path, "wb") as out:
        left = size
        while left:
            block = os.urandom(min(left, 1 << 20))
            out.write(block)
            left -= len(block)
    return path


def downloads(varno):
    folder = os.path.join(varno.home, "Downloads")
    os.makedirs(folder, exist_ok=True)
    return folder


class ProgressWatch:
    """The percentages that the file cards of both programs show while files move, read from the cards whose names
    the accessibility bus tells changed; the journey takes them in whenever it waits."""

    def __init__(self, journey):
        self.percents = []
        journey.listen(self._heard, "object:property-change:accessible-name")

    def _heard(self, event):
        try:
            name = event.source.name if event.source is not None else ""
        except vj.GLib.Error:
            return  # the control went meanwhile
        found = PROGRESS.match(name or "")
        if found:
            self.percents.append(int(found.group(2)))

    def moving_seen(self):
        """A percentage between the start and the end was shown."""
        return any(0 < percent < 100 for percent in self.percents)


def connect(j, pair):
    """B joins A by A's code and A lets B control; returns B's picture of A."""
    j.wait_for(lambda: pair.b.running() and on_screen(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, "Request to connect"),
               "B's home page")
    code = pair.share_on_a()
    field = j.wait_for(lambda: on_screen(j, pair.b, pyatspi.ROLE_ENTRY, "Remote another device")
                       or on_screen(j, pair.b, pyatspi.ROLE_TEXT, "Remote another device"), "B's join field")
    j.type_into(field, code, display=pair.b_display)

    def ask_button():
        button = on_screen(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, "Request to connect")
        return button if button and button.getState().contains(pyatspi.STATE_ENABLED) else None
    j.press(j.wait_for(ask_button, "B's request button, enabled by the code"))
    pair.approve_on_a()
    return pair.b_sees_a()


def click(display, control):
    """Clicks the middle of the control with the pointer. A control whose press opens a file dialog is clicked, not
    pressed over the bus: the program answers the press only once the dialog is closed."""
    x, y, width, height = extents(control)
    xdotool(display, "mousemove", "--sync", str(x + width // 2), str(y + height // 2), "click", "1")


def scrolled_into_view(j, display, varno, name, scroll_at=None):
    """The push button of that name once it is in its window's view; with `scroll_at`, a point over the page, the
    page is scrolled down there a step at a time until it is (the share page grows below its window with the file
    cards)."""
    def in_view():
        button = on_screen(j, varno, pyatspi.ROLE_PUSH_BUTTON, name)
        if button is None and scroll_at:
            xdotool(display, "mousemove", "--sync", str(scroll_at[0]), str(scroll_at[1]), "click", "5")
        return button
    return j.wait_for(in_view, "%r scrolled into view" % name)


def click_tool(j, display, varno, name):
    """Opens the floating tools on the picture and clicks the tool of that name, on the bar or in the More panel."""
    def tool():
        return on_screen(j, varno, pyatspi.ROLE_PUSH_BUTTON, name, lambda n: n == name or n.startswith(name + ", "))

    def more():
        return on_screen(j, varno, pyatspi.ROLE_PUSH_BUTTON, "More")
    if not tool():
        if not more():
            j.press(wait_shown(j, varno, pyatspi.ROLE_PUSH_BUTTON, "Tools"))
        j.wait_for(lambda: tool() or more(), "the tools' bar")
        if not tool():
            j.press(more())
    click(display, j.wait_for(tool, "the tool %r" % name))


def pick_in_dialog(j, varno, path):
    """Chooses the file in Qt's file dialog of this program: its path typed into the file name field, then Open."""
    def dialog():
        root = j.application_of(varno.popen.pid)
        if root is None:
            return None
        return pyatspi.findDescendant(root, lambda acc: acc.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FILE_CHOOSER)
                                      and shown(acc), breadth_first=True)
    box = j.wait_for(dialog, "the file dialog")
    name_field = j.wait_for(lambda: pyatspi.findDescendant(
        box, lambda acc: acc.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) and "name" in (acc.name or "").lower()
        and acc.getState().contains(pyatspi.STATE_EDITABLE)), "the dialog's file name field")
    name_field.queryEditableText().setTextContents(path)
    j.wait_for(lambda: name_field.queryText().getText(0, -1) == path, "the path in the file name field")
    open_button = j.wait_for(lambda: pyatspi.findDescendant(
        box, lambda acc: acc.getRole() == pyatspi.ROLE_PUSH_BUTTON and acc.name == "Open"
        and acc.getState().contains(pyatspi.STATE_ENABLED)), "the dialog's Open button, enabled")
    j.press(open_button)
    j.wait_for(lambda: not dialog(), "the file dialog closed")


class DragSource:
    """A small window on `display` that the files at `paths` can be dragged out of (journey_drag_source); it tells
    each step of the drag on its output, which the journey waits on."""

    def __init__(self, j, display, paths):
        self.process = vj.Process([os.path.join(vj.build_dir(), "tests/journey/journey_drag_source")] + paths,
                                  j.environment(display), "drag source", stdout=subprocess.PIPE)
        j.processes.append(self.process)
        os.set_blocking(self.process.popen.stdout.fileno(), False)
        self.j, self.display = j, display
        self.steps = []
        self._partial = b""

    def said(self, step):
        """The words after `step` in the first line that begins with it, once the window has written it."""
        chunk = self.process.popen.stdout.read() or b""
        lines = (self._partial + chunk).split(b"\n")
        self._partial = lines.pop()
        self.steps += [line.decode() for line in lines]
        if not self.process.running() and not chunk:
            raise vj.JourneyError("the drag source ended: " + self.process.stderr())
        return next((line[len(step):].strip() or step for line in self.steps if line.split()[:1] == [step]), None)

    def drag_to(self, x, y):
        """Drags the files from the window to the point and drops them there; fails when nothing takes them."""
        left, top, width, height = map(int, self.j.wait_for(lambda: self.said("ready"), "the drag source").split())
        xdotool(self.display, "mousemove", "--sync", str(left + width // 2), str(top + height // 2), "mousedown", "1")
        self.j.wait_for(lambda: self.said("started"), "the drag to start")
        xdotool(self.display, "mousemove", "--sync", str(x), str(y))

        def taken():
            if self.said("accepted"):
                return True
            # The window under the pointer answers each move; another small one asks again.
            xdotool(self.display, "mousemove_relative", "--sync", "--", "1", "0")
            return False
        self.j.wait_for(taken, "the window under the pointer to take the files")
        xdotool(self.display, "mouseup", "1")
        self.j.wait_for(lambda: self.said("dropped") or self.said("ignored"), "the drop")
        if self.said("ignored"):
            raise vj.JourneyError("the files were not taken at the drop")


def received(j, sender, receiver, source, manager, progress):
    """The receiver accepts the offered file, which arrives whole in its Downloads folder with its progress shown;
    "Show in folder" then asks the file manager to show that file."""
    progress.percents.clear()
    # The cards may lie below the share window's view; their texts are only there while they say so.
    j.press(j.wait_for_control(receiver, pyatspi.ROLE_PUSH_BUTTON, "Accept files"))
    j.wait_for_control(receiver, pyatspi.ROLE_LABEL, "Received 1 file")
    j.wait_for_control(sender, pyatspi.ROLE_LABEL, "Sent 1 file")
    saved = os.path.join(downloads(receiver), os.path.basename(source))
    if not os.path.exists(saved) or sha256(saved) != sha256(source):
        raise vj.JourneyError("%s did not arrive whole: %s" % (os.path.basename(source), os.listdir(downloads(receiver))))
    if not progress.moving_seen():
        raise vj.JourneyError("no progress shown while %s moved: %s" % (os.path.basename(source), progress.percents))
    manager.shown_items.clear()
    # Pressed, not clicked: the button comes with the card's new layout, and a click aimed where the bus placed it
    # first can land before the card has settled there. The press does not wait for the file manager, which the
    # journey plays.
    j.press(wait_shown(j, receiver, pyatspi.ROLE_PUSH_BUTTON, "Show in folder"))
    uri = "file://" + saved
    j.wait_for(lambda: uri in manager.shown_items, "the file manager asked to show " + saved)


def files_both_ways():
    # A's screen is larger than its window, which shows at its full size.
    with Journey(width=A_FILES_SIZE[0], height=A_FILES_SIZE[1]) as j:
        manager = FileManager()
        progress = ProgressWatch(j)
        pair = Pair(j, Texts("en"))
        connect(j, pair)
        outbox = os.path.join(j.folder, "outbox")
        os.makedirs(outbox)
        for varno in (pair.a, pair.b):
            downloads(varno)

        # B sends through its "Send files" tool and its file dialog; A's window comes forward with the offer.
        b_to_a = random_file(outbox, "from-b.bin", FIFTY_MB)
        click_tool(j, pair.b_display, pair.b, "Send files")
        pick_in_dialog(j, pair.b, b_to_a)
        j.wait_for_control(pair.a, pyatspi.ROLE_LABEL, "Wants to send you 1 file · 50 MB")
        j.screenshot(os.path.join(SCREENSHOTS, "journey-files-offer-on-sharer.png"))
        received(j, pair.b, pair.a, b_to_a, manager, progress)

        # A sends from its share window's "Send files" with its own file dialog; the offer shows over B's picture.
        a_to_b = random_file(outbox, "from-a.bin", FIFTY_MB)
        click(j.display, scrolled_into_view(j, j.display, pair.a, "Send files", SHARE_PAGE))
        pick_in_dialog(j, pair.a, a_to_b)
        wait_shown(j, pair.b, pyatspi.ROLE_LABEL, "Wants to send you 1 file · 50 MB")
        j.screenshot(os.path.join(SCREENSHOTS, "journey-files-offer-on-viewer.png"), display=pair.b_display)
        received(j, pair.a, pair.b, a_to_b, manager, progress)
        j.screenshot(os.path.join(SCREENSHOTS, "journey-files-received-on-viewer.png"), display=pair.b_display)


def file_dropped_on_the_picture():
    with Journey(width=A_FILES_SIZE[0], height=A_FILES_SIZE[1]) as j:
        manager = FileManager()
        progress = ProgressWatch(j)
        pair = Pair(j, Texts("en"))
        picture = connect(j, pair)
        outbox = os.path.join(j.folder, "outbox")
        os.makedirs(outbox)
        downloads(pair.a)

        # Dragged from a window beside B's, as from a file manager, and dropped on B's picture of A.
        dropped = random_file(outbox, "dropped-on-b.bin", FIFTY_MB)
        x, y, width, height = extents(picture)
        DragSource(j, pair.b_display, [dropped]).drag_to(x + width // 2, y + height // 2)
        wait_shown(j, pair.b, pyatspi.ROLE_LABEL, "Waiting for the other side to accept 1 file…")
        j.wait_for_control(pair.a, pyatspi.ROLE_LABEL, "Wants to send you 1 file · 50 MB")
        j.screenshot(os.path.join(SCREENSHOTS, "journey-files-dropped-on-viewer.png"), display=pair.b_display)
        received(j, pair.b, pair.a, dropped, manager, progress)


if __name__ == "__main__":
    vj.run({"files-both-ways": files_both_ways, "file-dropped-on-the-picture": file_dropped_on_the_picture})
