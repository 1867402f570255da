"""Sharing this screen from the home page, as a screen reader user does it: the code is read off the page, a
viewer (a second process that speaks to the core only through the call layer) joins that code and asks, the
request shows who asks, it is approved with control, the viewer gets pictures, and stopping brings the home back.
A requester whose name and system hold markup is read out as typed, and nothing is fetched for them. Requests
withdrawn by their viewers leave the share and its link working, and replace the code only after a request by it."""

import os
import re
import select
import socket
import subprocess
import tempfile
import time

import varno_journey as vj
from varno_journey import Journey, pyatspi
from session_tools_journeys import clipboard_of

SCREENSHOTS = os.path.join(vj.build_dir(), "screenshots")
# Twelve digits in three groups of four, or a shorter code of nine in three groups of three.
CODE = re.compile(r"^(\d{4} \d{4} \d{4}|\d{3} \d{3} \d{3})$")


def hex_word(text):
    return text.encode().hex()


class PeerProcess(vj.Process):
    """A program the journey talks to over its standard input and output."""

    def __init__(self, argv, env, name):  # pylint: disable=super-init-not-called
        self.name = name
        self.log = tempfile.TemporaryFile()
        self.popen = subprocess.Popen(argv, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.log,
                                      process_group=0)


class Viewer:
    """tests/acceptance' share_peer on the journey's display: tagged command lines in, tagged answers out."""

    def __init__(self, journey):
        home = tempfile.mkdtemp(prefix="viewer-", dir=journey.folder)
        env = journey.environment(HOME=home, XDG_CONFIG_HOME=home, XDG_DATA_HOME=home, XDG_CACHE_HOME=home,
                                  ASAN_OPTIONS="detect_leaks=0")
        self.process = PeerProcess([os.path.join(vj.build_dir(), "tests/acceptance/varno_share_peer"),
                                    journey.signalling_url], env, "share_peer")
        self.stdin = self.process.popen.stdin
        journey.processes.append(self.process)
        self.answers = {}
        self.buffer = b""
        self.next_tag = 1
        self.wait_answer("0")

    def send(self, command):
        tag = str(self.next_tag)
        self.next_tag += 1
        self.stdin.write((tag + " " + command + "\n").encode())
        self.stdin.flush()
        return tag

    def _read(self):
        ready, _, _ = select.select([self.process.popen.stdout], [], [], 0)
        if ready:
            chunk = os.read(self.process.popen.stdout.fileno(), 65536)
            self.buffer += chunk
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                words = line.decode().split()
                if words:
                    self.answers[words[0]] = words[1:]
        return None

    def join(self, target, by="the code"):
        """Joins the share of `target`, a code without its blanks or a link."""
        joined = self.wait_answer(self.send("join " + hex_word(target)))
        if joined[0] != "ok":
            raise vj.JourneyError("the viewer could not join by %s: %s" % (by, joined))

    def answer(self, tag):
        self._read()
        return self.answers.get(tag)

    def wait_answer(self, tag):
        # The viewer's answers come on a pipe, not over the bus: look again each quarter second until one comes.
        deadline = time.monotonic() + vj.LIMIT
        while True:
            found = self.answer(tag)
            if found is not None:
                return found
            if not self.process.running():
                raise vj.JourneyError("the viewer ended: " + self.process.stderr())
            if time.monotonic() > deadline:
                raise vj.JourneyError("waited for the viewer's answer to " + tag)
            select.select([self.process.popen.stdout], [], [], 0.25)


class Listener:
    """A web server on loopback that answers nobody and counts who connects: a text laid out as rich text would
    fetch a picture from it."""

    def __init__(self):
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(16)
        self.socket.setblocking(False)
        self.port = self.socket.getsockname()[1]
        self.connected = 0

    def connections(self):
        while True:
            try:
                peer, _ = self.socket.accept()
            except BlockingIOError:
                return self.connected
            peer.close()
            self.connected += 1


def shown(acc):
    """Part of the window as it stands, not a hidden part of another stage or layout."""
    try:
        return acc.getState().contains(pyatspi.STATE_VISIBLE)
    except vj.GLib.Error:
        return False


def labels(root):
    """The names of the labels on screen (a page keeps the hidden parts of other stages in its tree)."""
    found = []
    if root is not None:
        pyatspi.findAllDescendants(root, lambda acc: acc.getRole() == pyatspi.ROLE_LABEL and shown(acc)
                                   and found.append(acc.name))
    return found


def shown_control(journey, varno, role, name):
    def look():
        root = journey.application_of(varno.popen.pid)
        if root is None:
            return None
        return pyatspi.findDescendant(root, lambda acc: acc.getRole() == role and acc.name == name and shown(acc),
                                      breadth_first=True)
    return journey.wait_for(look, "a control of role %s named %r on screen" % (role, name))


def label_matching(journey, varno, test):
    def look():
        for name in labels(journey.application_of(varno.popen.pid)):
            if name and test(name):
                return name
        return None
    return look


def choose(radio):
    """Chooses a radio button through its press action, as a screen reader's activation does."""
    actions = radio.queryAction()
    names = [actions.getName(i).lower() for i in range(actions.nActions)]
    actions.doAction(names.index("press"))


def sharing_in_english(j):
    """A `varno` in English against the journey's signalling server, sharing: gives it and the code on its page."""
    j.start_signalling_server()
    varno = j.start_varno(language="en")
    j.press(shown_control(j, varno, pyatspi.ROLE_PUSH_BUTTON, "Create a QR and 12-digit code"))
    return varno, j.wait_for(label_matching(j, varno, CODE.match), "the 12-digit code on the page")


def share_approve_and_stop():
    with Journey(width=1280, height=800) as j:
        varno, code = sharing_in_english(j)
        j.screenshot(os.path.join(SCREENSHOTS, "journey-waiting.png"))

        viewer = Viewer(j)
        viewer.join(code.replace(" ", ""))
        asked = viewer.send("ask")
        title = j.wait_for(label_matching(j, varno, lambda n: n.startswith("Noy") and n.endswith(
            "asks to join this device")), "the request with the viewer's name")
        if title != "Noy · Noy-pc asks to join this device":
            raise vj.JourneyError("the request reads %r" % title)
        j.screenshot(os.path.join(SCREENSHOTS, "journey-deciding.png"))

        choose(shown_control(j, varno, pyatspi.ROLE_RADIO_BUTTON, "Can control"))
        # The decision's buttons may lie below the window's edge, where the bus calls them not visible.
        approve = j.wait_for_control(varno, pyatspi.ROLE_PUSH_BUTTON, "Approve · can control")
        j.press(approve)
        if viewer.wait_answer(asked)[:1] != ["ok"]:
            raise vj.JourneyError("the viewer was not let in: %s" % viewer.answers.get(asked))
        picture = os.path.join(j.folder, "picture.rgba")
        got = viewer.wait_answer(viewer.send("picture %s 0" % hex_word(picture)))
        if got[0] != "ok" or int(got[2]) == 0 or int(got[3]) == 0:
            raise vj.JourneyError("the viewer got no picture: %s" % got)
        j.wait_for(label_matching(j, varno, lambda n: n == "Noy · Noy-pc is controlling this device"),
                   "the sharing page")

        j.press(j.wait_for_control(varno, pyatspi.ROLE_PUSH_BUTTON, "Stop sharing"))
        shown_control(j, varno, pyatspi.ROLE_PUSH_BUTTON, "Create a QR and 12-digit code")
        ended = viewer.wait_answer(viewer.send("ended"))
        if ended[0] not in ("ok", "fail"):
            raise vj.JourneyError("the viewer's session did not end: %s" % ended)


def hostile_requester_reads_as_typed():
    listener = Listener()
    name = "<img src='http://127.0.0.1:%d/x.png'>Noy<br>" % listener.port
    system = "<b></b>Windows · VarNo 2.1.0 · name from their BRANT staff account<!--"
    with Journey(width=1280, height=800) as j:
        varno, code = sharing_in_english(j)

        viewer = Viewer(j)
        viewer.join(code.replace(" ", ""))
        asked = viewer.send("ask %s %s" % (hex_word(name), hex_word(system)))
        title = "%s · %s-pc asks to join this device" % (name, name)
        j.wait_for(label_matching(j, varno, lambda n: n == title), "the request with the name as typed")
        # The trust line keeps its own ending, whatever the system's text pretends.
        j.wait_for(label_matching(j, varno, lambda n: n == system + " · VarNo 1.0.4 · name typed by them"),
                   "the requester's system as typed, then \"name typed by them\"")
        j.screenshot(os.path.join(SCREENSHOTS, "journey-deciding-markup.png"))

        j.press(j.wait_for_control(varno, pyatspi.ROLE_PUSH_BUTTON, "Decline"))
        if viewer.wait_answer(asked)[:1] == ["ok"]:
            raise vj.JourneyError("the viewer was let in after a decline")
        if listener.connections():
            raise vj.JourneyError("the request's texts made the program fetch a picture")


def withdrawn_requests_keep_the_link():
    replaced = "The last code was used, so this is a new one"
    with Journey(width=1280, height=800) as j:
        varno, code = sharing_in_english(j)
        j.press(shown_control(j, varno, pyatspi.ROLE_PUSH_BUTTON, "Copy link"))
        link = j.wait_for(lambda: clipboard_of(j.display), "the link on the clipboard")

        def ask_and_withdraw(target, by):
            viewer = Viewer(j)
            viewer.join(target, by)
            viewer.send("ask")
            j.wait_for(label_matching(j, varno, lambda n: n.startswith("Noy") and n.endswith(
                "asks to join this device")), "the request by %s" % by)
            viewer.wait_answer(viewer.send("stop"))
            return j.wait_for(label_matching(j, varno, CODE.match), "a code on the page after the request by %s" % by)

        # The link used up nothing: the same code shows, with no word of a used one, and the link lets in again.
        for turn in ("the link", "the link again"):
            if ask_and_withdraw(link, turn) != code:
                raise vj.JourneyError("the code changed after a request by %s" % turn)
            if replaced in labels(j.application_of(varno.popen.pid)):
                raise vj.JourneyError("the page says the code was used after a request by %s" % turn)
        j.press(shown_control(j, varno, pyatspi.ROLE_PUSH_BUTTON, "Copy link"))
        j.wait_for(lambda: clipboard_of(j.display) == link, "the same link on the clipboard")

        # The code lets one request in: after it, a new code shows and the page says why; the link still works.
        ask_and_withdraw(code.replace(" ", ""), "the code")
        j.wait_for(label_matching(j, varno, lambda n: CODE.match(n) and n != code), "a new code")
        j.wait_for(label_matching(j, varno, lambda n: n == replaced), "the word that the last code was used")
        ask_and_withdraw(link, "the link after the code")


vj.run({"share-approve-and-stop": share_approve_and_stop,
        "hostile-requester-reads-as-typed": hostile_requester_reads_as_typed,
        "withdrawn-requests-keep-the-link": withdrawn_requests_keep_the_link})
