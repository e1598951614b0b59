"""LibreOffice Writer through UNO: the office the bridge attaches to (or starts), and the
document of one conversation, which carries out the steps the dialect readers give.

A conversation keeps the office and the document it began with. When either fails it, the
conversation's document raises Ended and takes no step more: it is never carried over to a new
document or to a LibreOffice started anew."""

import os
import subprocess
import sys
import time

import uno  # noqa: F401  (LibreOffice's Python bridge; it also lets com.sun.star be imported)

from .dialects import Ended, NotProcessed

# Units of 1/100 mm: a hanging indent of 1.27 cm, as a word processor's default tab.
HANGING_INDENT = 1270


class Office:
    """A running LibreOffice that listens on a UNO pipe of this user. When none answers on the
    pipe, `soffice --accept=...` is started: it starts LibreOffice, or makes one already running
    open the pipe."""

    def __init__(self, pipe, soffice="soffice", headless=False, profile=None, log=None):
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


class WriterDocument:
    """The document a conversation types into, its cursor and its attributes."""

    def __init__(self, office):
        self.office = office
        self.document = None
        self.cursor = None
        self.on = set()        # the attributes switched on
        self.last = None       # the attributes of the text just before the cursor, if known
        self.indicator = None
        self.locked = False
        self.generation = None  # the office's attachment this conversation began with
        self.at_cursor = False  # typing into the user's document at the user's cursor
        self.lost = False       # the office or the document failed: no step more

    def run(self, steps):
        try:
            for step in steps:
                getattr(self, "_" + step[0])(*step[1:])
        except Exception as error:  # the office is gone, or the user closed the document
            self.office.log("Writer: %s" % error)
            self.lost = True
            raise Ended(str(error) or type(error).__name__)

    def idle(self):
        """No command for a moment: let the document show what it got."""
        if self.locked and self.document is not None and not self.lost:
            try:
                self.document.unlockControllers()
            except Exception:
                self.lost = True
        self.locked = False

    def close(self):
        # What the status bar says stays there (Word's "complete!"), until a status replaces it.
        self.idle()
        if self.at_cursor and not self.lost:
            # The user's cursor goes on after what was typed at it, as after typing.
            try:
                view = self.document.getCurrentController().getViewCursor()
                view.gotoRange(self.cursor.getEnd(), False)
            except Exception:
                pass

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

    # ---- the steps ----

    def _use(self, document, at_cursor=False):
        self.idle()
        self.document = document
        controller = document.getCurrentController()
        if controller is not None:
            # Where the user's cursor is, in the body, a table cell or a frame.
            view = controller.getViewCursor()
            self.cursor = view.getText().createTextCursorByRange(view.getStart())
        else:
            text = document.getText()
            self.cursor = text.createTextCursorByRange(text.getEnd())
        self.at_cursor = at_cursor
        self.on = set()
        self.last = None

    def _target(self):
        """The document to type into: the conversation's, else the user's current one (at its
        cursor), else a new one."""
        office = self._office()
        if self.document is None:
            current = office.current_document()
            self._use(current or office.new_document(), at_cursor=current is not None)
        if not self.locked:
            # Typing into a document shown on screen is much faster when it is not drawn after
            # every piece; it is drawn when the commands pause.
            self.document.lockControllers()
            self.locked = True
        return self.document

    def _new_document(self):
        self._use(self._office().new_document())
        self._target()

    def _toggle(self, attribute):
        self._target()
        self.on ^= {attribute}

    def _format(self):
        """Gives the selected text exactly the attributes switched on (set explicitly, so that
        nothing is taken over from the text before it)."""
        from com.sun.star.awt.FontWeight import BOLD, NORMAL
        from com.sun.star.awt.FontSlant import ITALIC, NONE
        from com.sun.star.awt.FontUnderline import SINGLE
        from com.sun.star.awt.FontUnderline import NONE as NO_LINE
        escapement, height = 0, 100
        if "superscript" in self.on:
            escapement, height = 33, 58
        elif "subscript" in self.on:
            escapement, height = -33, 58
        # setPropertyValues wants the names in order.
        self.cursor.setPropertyValues(
            ("CharEscapement", "CharEscapementHeight", "CharPosture", "CharUnderline",
             "CharWeight"),
            (escapement, height, ITALIC if "italic" in self.on else NONE,
             SINGLE if "underline" in self.on else NO_LINE,
             BOLD if "bold" in self.on else NORMAL))

    def _type(self, text):
        self._target()
        if not text:
            return
        self.cursor.getText().insertString(self.cursor, text, False)
        # Typed text takes the attributes of the text before it; only where those differ from
        # what is switched on does it need formatting of its own.
        if self.last != self.on:
            self.cursor.goLeft(len(text), True)
            self._format()
            self.cursor.collapseToEnd()
        self.last = frozenset(self.on)

    def _backspace(self):
        self._target()
        if self.cursor.goLeft(1, True):
            self.cursor.getText().insertString(self.cursor, "", True)
            self.last = None

    def _paragraph(self, indent):
        from com.sun.star.text.ControlCharacter import PARAGRAPH_BREAK
        self._target()
        self.cursor.getText().insertControlCharacter(self.cursor, PARAGRAPH_BREAK, False)
        # A new paragraph may carry on the attributes the last one ended with.
        self.last = None
        if indent == "reset":
            self.cursor.setPropertyValues(("ParaFirstLineIndent", "ParaLeftMargin"), (0, 0))

    def _hanging_indent(self):
        self._target()
        self.cursor.setPropertyValues(("ParaFirstLineIndent", "ParaLeftMargin"),
                                      (-HANGING_INDENT, HANGING_INDENT))

    def _status(self, text):
        self.office.log("status: " + text if text else "status cleared")
        office = self._office()
        try:
            document = self.document or office.current_document()
            if document is None:
                return
            if self.indicator is not None:
                self.indicator.end()
                self.indicator = None
            if text:
                frame = document.getCurrentController().getFrame()
                self.indicator = frame.createStatusIndicator()
                self.indicator.start(text, 0)
        except Exception:
            self.indicator = None

    def _go_to_start(self):
        document = self._target()
        self.idle()
        self.at_cursor = False
        controller = document.getCurrentController()
        if controller is not None:
            controller.getViewCursor().gotoStart(False)
