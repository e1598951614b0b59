"""LibreOffice Writer through UNO: the office the bridge attaches to (or starts), and the
document of one conversation, which carries out the steps the dialect readers give.

A conversation keeps the office and the document it began with. When either fails it, the
conversation's document raises Ended and takes no step more: it is never carried over to a new
document or to a LibreOffice started anew.

The typing itself is a Typist's (typist.py). Where LibreOffice can run it (its Python loader,
which comes with python3-uno), it runs inside LibreOffice, and a whole batch of commands costs
one call across the pipe instead of several for every piece of text; elsewhere it runs here and
makes each UNO call across the pipe. The documents are the same either way."""

import os
import subprocess
import sys
import time

import uno  # noqa: F401  (LibreOffice's Python bridge; it also lets com.sun.star be imported)
from com.sun.star.beans import NamedValue

from . import typist
from .dialects import Ended, NotProcessed


class Office:
    """A running LibreOffice that listens on a UNO pipe of this user. When none answers on the
    pipe, `soffice --accept=...` is started: it starts LibreOffice, or makes one already running
    open the pipe."""

    def __init__(self, pipe, soffice="soffice", headless=False, profile=None, log=None,
                 in_writer=True):
        self.pipe = pipe
        self.soffice = soffice
        self.headless = headless
        self.profile = profile
        self.log = log or (lambda text: None)
        self._desktop = None
        self._context = None
        self._process = None
        # Counts the attachments to a LibreOffice: a conversation works with one of them only.
        self.generation = 0
        # Whether conversations type inside LibreOffice; the typist's factory there, and the
        # attachment it belongs to.
        self.in_writer = in_writer
        self._factory = None
        self._factory_generation = None

    def _resolve(self):
        import uno
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        return resolver.resolve(
            "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe)

    def desktop(self, check=False):
        """LibreOffice's desktop, attached to (or started) when there is none yet. With `check`,
        one attached before is asked first whether it still answers, and attached anew if not."""
        if self._desktop is not None and check:
            try:
                self._desktop.getCurrentComponent()
            except Exception:
                self.log("Writer no longer answers; attaching anew")
                self.forget()
        if self._desktop is not None:
            return self._desktop
        from com.sun.star.connection import NoConnectException
        try:
            self._context = self._resolve()
        except NoConnectException:
            self._start()
        self._desktop = self._context.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.Desktop", self._context)
        self.generation += 1
        return self._desktop

    def _start(self):
        from com.sun.star.connection import NoConnectException
        command = [self.soffice, "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe,
                   "--norestore", "--nologo", "--nodefault"]
        if self.headless:
            command += ["--headless", "--invisible"]
        if self.profile:
            command.append("-env:UserInstallation=file://" + os.path.abspath(self.profile))
        self.log("starting " + " ".join(command))
        if self._process is not None:
            self._process.poll()  # one started before and gone since
        try:
            self._process = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except OSError as error:
            raise NotProcessed("cannot start LibreOffice: %s" % error)
        deadline = time.monotonic() + 90
        while True:
            try:
                self._context = self._resolve()
                return
            except NoConnectException:
                if time.monotonic() > deadline or (
                        self._process.poll() not in (None, 0)):
                    raise NotProcessed("LibreOffice does not answer on its pipe")
                time.sleep(0.2)

    def forget(self):
        """After an error from the office: attach (or start) anew the next time."""
        self._desktop = None
        self._context = None

    def close(self):
        """Ends the office if the bridge started it without a window."""
        if self._process is not None and self.headless and self._desktop is not None:
            try:
                self._desktop.terminate()
            except Exception:
                pass
        if self._process is not None:
            try:
                self._process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self._process.kill()
        self._process = None

    def new_document(self):
        from com.sun.star.beans import PropertyValue
        hidden = PropertyValue()
        hidden.Name = "Hidden"
        hidden.Value = self.headless
        return self.desktop().loadComponentFromURL("private:factory/swriter", "_blank", 0,
                                                   (hidden,))

    def current_document(self):
        """The Writer document the user works in, if any."""
        component = self.desktop().getCurrentComponent()
        if component is not None and component.supportsService(
                "com.sun.star.text.TextDocument"):
            return component
        return None

    def typist(self):
        """The typist of a new conversation: one inside this LibreOffice when it can run one, else
        one in the bridge's process. Asked once per attachment."""
        if self._factory_generation != self.generation:
            self._factory_generation = self.generation
            self._factory = None
            why = "as asked (--step-by-step)"
            if self.in_writer:
                try:
                    loader = self._context.ServiceManager.createInstanceWithContext(
                        "com.sun.star.loader.Python", self._context)
                    self._factory = loader.activate(typist.IMPLEMENTATION, "",
                                                    typist.location(), None)
                except Exception as error:
                    why = str(error).strip() or type(error).__name__
                    # The loader keeps the first version of the file it read until LibreOffice
                    # ends; it knows no typist of this one's name.
                    why = ("this Writer runs another version of the typist (until it is "
                           "restarted)" if typist.IMPLEMENTATION + " is unknown" in why else
                           "Writer cannot run the typist itself: " + why)
            self.log("typing inside Writer" if self._factory is not None else
                     "typing from the bridge, one call at a time, " + why)
        if self._factory is not None:
            try:
                return _TypistInWriter(self._factory.createInstanceWithContext(self._context))
            except Exception as error:
                self.log("typing from the bridge, one call at a time: %s" % error)
        return typist.Typist()


class _TypistInWriter:
    """A typist inside LibreOffice: a batch of ops is one call across the pipe."""

    def __init__(self, component):
        self.component = component

    def perform(self, ops):
        done, error = self.component.execute((NamedValue("ops", tuple(ops)),))
        return int(done), error


class WriterDocument:
    """The document a conversation types into, and the attributes switched on. The steps of a
    batch of commands become the ops of its typist, which carries them out in one go; what needs
    the office itself (attaching, a new document) happens here, in order.

    A command answered on its own (the client waits for each answer before it sends the next)
    would cost a call to Writer each. Inside a paragraph the conversation began, its text and
    hanging indent may wait for the end of that paragraph instead and go in with it: the end of
    a paragraph is never answered before everything in the paragraph is in the document, and a
    reference of a bibliography ends with the end of its last line, so what the client counts as
    carried out is there. Text at the place the conversation found (a Cite at the user's
    cursor) goes in before it is answered."""

    def __init__(self, office):
        self.office = office
        self.typist = None
        self.attached = False   # the typist has the conversation's document
        self.on = set()         # the attributes switched on
        self.generation = None  # the office's attachment this conversation began with
        self.lost = False       # the office or the document failed: no step more
        self.own_paragraph = False  # the cursor is in a paragraph the conversation began
        self._ops = []          # ops not carried out yet...
        self._owners = []       # ...and the command of the batch each belongs to
        self._command = 0

    def run(self, batch, keep=False):
        """Carries out a batch of commands, each a list of steps, in order, and returns once all
        of them are in the document; with `keep`, the text and hanging indent of a paragraph
        the conversation began may wait for the end of the paragraph (see above). When the
        document fails (Writer went away, the user closed the document) raises Ended, whose
        `done` is the number of commands of the batch carried out before; the conversation
        takes nothing more then."""
        # What waits from earlier commands was answered already: should it fail now, nothing
        # of this batch is carried out.
        self._owners = [0] * len(self._ops)
        self._command = 0
        try:
            for self._command, steps in enumerate(batch):
                for step in steps:
                    getattr(self, "_" + step[0])(*step[1:])
            if not (keep and self.own_paragraph and
                    all(op[0] in ("type", "hanging_indent") for op in self._ops)):
                self._flush()
        except Exception as error:  # the office is gone, or the user closed the document
            done = error.command if isinstance(error, _Failed) else self._command
            self.office.log("Writer: %s" % error)
            self.lost = True
            self._ops, self._owners = [], []
            raise Ended(str(error) or type(error).__name__, done)

    def idle(self):
        """No command for a moment: what waits goes in, and the document shows what it got."""
        if self.typist is not None and not self.lost and not self._last([("idle",)]):
            self.lost = True

    def close(self):
        if self.typist is not None and not self.lost:
            self._last([("finish",)])
        self.typist = None

    def _last(self, ops):
        """What waits, then these ops; whether all were carried out."""
        ops, self._ops, self._owners = self._ops + ops, [], []
        return self._perform(ops)[1]

    def _perform(self, ops):
        """(ops carried out, all of them, what failed)"""
        try:
            done, error = self.typist.perform(ops)
        except Exception as failed:  # the pipe broke: nothing of the call is known to be done
            done, error = 0, str(failed) or type(failed).__name__
        return done, done == len(ops), error

    def _queue(self, op):
        self._ops.append(op)
        self._owners.append(self._command)

    def _flush(self):
        ops, owners = self._ops, self._owners
        self._ops, self._owners = [], []
        if ops:
            done, whole, error = self._perform(ops)
            if not whole:
                raise _Failed(owners[done], error)

    def _office(self):
        """The office of this conversation: the first step attaches to it (starting LibreOffice
        if need be); every later one must find the same, still answering."""
        if self.lost:
            raise Ended("the conversation has lost its document")
        if self.generation is None:
            self.office.desktop(check=True)
            self.generation = self.office.generation
        elif self.office.generation != self.generation or self.office._desktop is None:
            raise Ended("Writer has been started anew since the conversation began")
        return self.office

    def _use(self, document, at_cursor):
        if self.typist is None:
            self.typist = self.office.typist()
        self._queue(("use", document, at_cursor))
        self.attached = True
        self.own_paragraph = False
        self.on = set()

    def _target(self):
        """Attaches to the document to type into when there is none yet: the user's current
        one (at its cursor), else a new one."""
        office = self._office()
        if not self.attached:
            self._flush()
            current = office.current_document()
            self._use(current or office.new_document(), current is not None)

    # ---- the steps ----

    def _new_document(self):
        office = self._office()
        self._flush()
        self._use(office.new_document(), False)

    def _toggle(self, attribute):
        self._target()
        self.on ^= {attribute}

    def _type(self, text):
        self._target()
        self._queue(("type", text, tuple(sorted(self.on))))

    def _backspace(self):
        self._target()
        self._queue(("backspace",))

    def _paragraph(self, indent):
        self._target()
        self._queue(("paragraph", indent))
        self.own_paragraph = True

    def _hanging_indent(self):
        self._target()
        self._queue(("hanging_indent",))

    def _status(self, text):
        self.office.log("status: " + text if text else "status cleared")
        office = self._office()
        document = None
        if not self.attached:
            # The status bar of the document at hand, which the conversation does not take.
            self._flush()
            try:
                document = office.current_document()
            except Exception:
                document = None
            if document is None:
                return
            if self.typist is None:
                self.typist = office.typist()
        self._queue(("status", text, document))

    def _go_to_start(self):
        self._target()
        self._queue(("go_to_start",))


class _Failed(Exception):
    """The typist failed at an op of this command."""

    def __init__(self, command, message):
        super().__init__(message)
        self.command = command
