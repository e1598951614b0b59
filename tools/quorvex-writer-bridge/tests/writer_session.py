"""What the checks against a real, headless LibreOffice Writer share: the reasons to skip, the
bridge in a process of its own (with LibreOffice on a pipe of the check's own), Writer seen
through UNO, and LibreOffice's processes, found by that pipe.

The checks run under dbus-run-session, so that their bus names are theirs alone, and exit 77
(skipped, with the reason) on a machine that cannot run LibreOffice."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77


def skip(reason):
    print("SKIPPED: " + reason, flush=True)
    sys.exit(SKIP)


def fail(message):
    print("FAILED: " + message, flush=True)
    sys.exit(1)


def require_writer():
    """Skips unless LibreOffice and its Python bridge are here; fails without a session bus."""
    if not shutil.which("soffice"):
        skip("LibreOffice is not installed (Debian package libreoffice-writer-nogui)")
    try:
        import uno  # noqa: F401
    except ImportError:
        skip("LibreOffice's Python bridge is missing (Debian package python3-uno)")
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        fail("no session bus: run under dbus-run-session")


def run(command, timeout=120, **kwargs):
    """The standard output of a command that must succeed."""
    result = subprocess.run(command, capture_output=True, text=True, timeout=timeout, **kwargs)
    if result.returncode != 0:
        fail("%s exited %d\n%s%s" % (" ".join(command), result.returncode, result.stdout,
                                      result.stderr))
    return result.stdout


class Work:
    """A folder of the check's own, and the name of its LibreOffice pipe."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="quorvex-writer-")
        self.pipe = "quorvex-test-%d-%d" % (os.getuid(), os.getpid())
        self.profile = os.path.join(self.folder, "profile")

    def file(self, name):
        return os.path.join(self.folder, name)

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def demo_library(qrvex, work, count):
    """A library folder with a database of `count` references, the demo library's over and
    over, and the number file that names them all: (database, configuration, number file)."""
    lib = work.file("lib")
    run([qrvex, "init", lib])
    config = os.path.join(lib, "qrvex.cfg")
    demo, db = os.path.join(lib, "demo.Qrv"), os.path.join(lib, "many.Qrv")
    ris = work.file("demo.ris")
    run([qrvex, "export", demo, ris, "--format", "ris"])
    run([qrvex, "create", db])
    while int(run([qrvex, "info", db]).split("\n")[0].split()[-1]) < count:
        run([qrvex, "import", db, ris, "--format", "ris"])
    numbers = work.file("numbers.txt")
    with open(numbers, "w") as f:
        f.write("".join("%d\n" % n for n in range(1, count + 1)))
    return db, config, numbers


def citations(text_file, encoding="cp437"):
    """The lines of a bibliography's text file (CR LF), as a Writer document's paragraphs hold
    them."""
    with open(text_file, "rb") as f:
        return f.read().decode(encoding).split("\r\n")


class BridgeProcess:
    """quorvex-writer-bridge --headless on the work's pipe, with these options; its standard
    error is kept, each line with the time it came."""

    def __init__(self, program, work, options=()):
        self.process = subprocess.Popen(
            [program, "--headless", "--pipe", work.pipe, "--profile", work.profile] +
            list(options), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.log = []  # (time.monotonic(), line)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stderr:
            self.log.append((time.monotonic(), line))

    def text(self):
        return "".join(line for _, line in self.log)

    def wait_ready(self):
        """Waits until the bridge serves and has reached Writer; skips when LibreOffice cannot
        start here."""
        if self.process.stdout.readline().strip() != "ready":
            self.process.wait(timeout=10)
            if "cannot start LibreOffice" in self.text() or "does not answer" in self.text():
                skip("LibreOffice does not start here:\n" + self.text())
            fail("the bridge did not start:\n" + self.text())
        deadline = time.monotonic() + 10
        while "Writer is" not in self.text() and time.monotonic() < deadline:
            time.sleep(0.05)
        if "Writer is not ready" in self.text():
            skip("LibreOffice does not start here:\n" + self.text())

    def kill(self):
        """Ends the bridge at once, as a crash would."""
        self.process.kill()
        self.process.wait(timeout=30)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def office_processes(pipe):
    """The process ids of the LibreOffice that listens on `pipe` (its launcher and office)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                command = f.read().split(b"\0")
        except OSError:
            continue
        if any(b"pipe,name=%s;" % pipe.encode() in part for part in command):
            found.append(int(entry))
    return found


def kill_office(pipe, timeout=30):
    """Kills the LibreOffice of `pipe` at once and waits until it is gone."""
    for pid in office_processes(pipe):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + timeout
    while office_processes(pipe):
        if time.monotonic() > deadline:
            fail("LibreOffice on %s does not end" % pipe)
        time.sleep(0.05)


class Writer:
    """LibreOffice Writer through its UNO pipe, as the user's documents are seen."""

    def __init__(self, pipe):
        import uno
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        context = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        self.desktop = context.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.Desktop", context)

    def documents(self):
        found = []
        components = self.desktop.getComponents().createEnumeration()
        while components.hasMoreElements():
            found.append(components.nextElement())
        return found

    def open(self, text):
        """A document the user works in: shown (as far as headless goes) and active, holding
        `text`."""
        from com.sun.star.beans import PropertyValue
        hidden = PropertyValue()
        hidden.Name, hidden.Value = "Hidden", False
        document = self.desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0,
                                                     (hidden,))
        document.getText().setString(text)
        document.getCurrentController().getFrame().activate()
        return document

    @staticmethod
    def store(document, path, filter_name, options=None):
        import uno
        from com.sun.star.beans import PropertyValue
        properties = []
        for name, value in (("FilterName", filter_name), ("FilterOptions", options)):
            if value is not None:
                p = PropertyValue()
                p.Name, p.Value = name, value
                properties.append(p)
        document.storeToURL(uno.systemPathToFileUrl(path), tuple(properties))
