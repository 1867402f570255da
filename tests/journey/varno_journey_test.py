"""The journeys' own harness (varno_journey.py). Reading a program's threads with gdb stops it for seconds, long
enough for its sessions to time out, so a wait that runs out, as several waits may, stops no program, and a journey
that fails reads the threads of the programs it started once, after its last step, and of no other program.

The programs watched are real: `varno`, two journeys' worth, and a process of that name that no journey started.
Only gdb is replaced, by a stand-in first on the PATH that notes which process it was asked to attach to."""

import atexit
import os
import shlex
import shutil
import subprocess
import tempfile

import varno_journey as vj
from varno_journey import Journey, pyatspi


class GdbStandIn:
    """A `gdb` that notes the process of each attach and answers with one thread, as gdb's batch output reads. Its
    attaches are taken back from the harness's count when it goes: it stops no program, and a passing run tells how
    often a real debugger did."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="gdb-stand-in-")
        atexit.register(shutil.rmtree, self.folder, True)
        self.notes = os.path.join(self.folder, "attached")
        with open(os.path.join(self.folder, "gdb"), "w") as script:
            # Called as gdb -p PID -batch ...
            script.write('#!/bin/sh\necho "$2" >> %s\necho "Thread 1 (LWP $2) \\"varno\\":"\n'
                         % shlex.quote(self.notes))
        os.chmod(os.path.join(self.folder, "gdb"), 0o755)
        self.path = os.environ["PATH"]

    def __enter__(self):
        os.environ["PATH"] = self.folder + os.pathsep + self.path
        return self

    def __exit__(self, *_):
        os.environ["PATH"] = self.path
        vj.Varno.debugger_attaches -= len(self.attached())
        return False

    def attached(self):
        """The process ids it was asked to attach to, in order."""
        try:
            with open(self.notes) as notes:
                return [int(line) for line in notes]
        except FileNotFoundError:
            return []


def started(j):
    """A varno of the journey, once its window is on the accessibility bus."""
    varno = j.start_varno()
    j.wait_for_control(varno, pyatspi.ROLE_FRAME, "VarNo")
    return varno


def runs_out(j, what):
    """A wait for what never comes, as long as a journey that only watches waits; gives its failure's text."""
    try:
        j.wait_for(lambda: False, what, limit=1)
    except vj.JourneyError as error:
        return str(error)
    raise vj.JourneyError("the wait for %s did not run out" % what)


def a_wait_that_runs_out_stops_no_program():
    with GdbStandIn() as gdb, Journey() as j, Journey() as beside:
        watched = [started(j), started(beside)]
        before = vj.Varno.debugger_attaches
        told = runs_out(j, "what never comes")
        if gdb.attached() or vj.Varno.debugger_attaches != before:
            raise vj.JourneyError("a wait that ran out attached gdb to %s, counted %d times" % (
                gdb.attached(), vj.Varno.debugger_attaches - before))
        if told != "waited 1 s for what never comes":
            raise vj.JourneyError("a wait that ran out told more than what it waited for: %r" % told[:500])
        if not all(varno.running() for varno in watched):
            raise vj.JourneyError("a watched varno ended, so the wait had nothing running to stop")


def a_failed_journey_tells_its_own_programs_once():
    # A process named varno that no journey started: a program found by its name could be anyone's.
    stray_folder = tempfile.mkdtemp(prefix="stray-")
    atexit.register(shutil.rmtree, stray_folder, True)
    shutil.copy(shutil.which("sleep"), os.path.join(stray_folder, "varno"))
    stray = subprocess.Popen([os.path.join(stray_folder, "varno"), "600"], preexec_fn=vj.end_with_the_journey)
    try:
        with GdbStandIn() as gdb, Journey() as beside:
            other = started(beside)
            before = vj.Varno.debugger_attaches
            try:
                with Journey() as j:
                    own = started(j)
                    runs_out(j, "what may not come")
                    j.wait_for(lambda: False, "what had to come", limit=1)
            except vj.JourneyError as error:
                told = "\n".join(getattr(error, "__notes__", []))
            else:
                raise vj.JourneyError("the journey did not fail")
            if gdb.attached() != [own.popen.pid] or vj.Varno.debugger_attaches - before != 1:
                raise vj.JourneyError("the failed journey's varno is %d, the other journey's %d, the stray %d; gdb "
                                      "attached to %s, counted %d times" % (
                                          own.popen.pid, other.popen.pid, stray.pid, gdb.attached(),
                                          vj.Varno.debugger_attaches - before))
            if "varno %d: runs" % own.popen.pid not in told or "Thread 1 (LWP %d)" % own.popen.pid not in told:
                raise vj.JourneyError("the failure does not tell its varno's state and threads: %r" % told[:2000])
            if "varno %d:" % other.popen.pid in told or not other.running():
                raise vj.JourneyError("the failure told of, or ended, the other journey's varno")
    finally:
        stray.kill()
        stray.wait()


if __name__ == "__main__":
    vj.run({"harness-wait-that-runs-out-stops-no-program": a_wait_that_runs_out_stops_no_program,
            "harness-failed-journey-tells-its-own-programs-once": a_failed_journey_tells_its_own_programs_once})
