"""LibreOffice Writer through UNO: the office the bridge attaches to (or starts), and the
document of one conversation, which carries out the steps the dialect readers give."""

import os
import subprocess
import sys
import time

import uno  # noqa: F401  (LibreOffice's Python bridge; it also lets com.sun.star be imported)

from .dialects import NotProcessed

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

    def _resolve(self):
        import uno
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        return resolver.resolve(
            "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe)

    def desktop(self):
        if self._desktop is not None:
            return self._desktop
        from com.sun.star.connection import NoConnectException
        try:
            self._context = self._resolve()
        except NoConnectException:
            self._start()
        self._desktop = self._context.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.Desktop", self._context)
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

    def run(self, steps):
        try:
            for step in steps:
                getattr(self, "_" + step[0])(*step[1:])
        except NotProcessed:
            raise
        except Exception as error:  # the office is gone, or the user closed the document
            self.office.log("Writer: %s" % error)
            self.document = None
            self.office.forget()
            raise NotProcessed(str(error))

    def idle(self):
        """No command for a moment: let the document show what it got."""
        if self.locked and self.document is not None:
            try:
                self.document.unlockControllers()
            except Exception:
                self.document = None
            self.locked = False

    def close(self):
        # What the status bar says stays there (Word's "complete!"), until a status replaces it.
        self.idle()

    # ---- the steps ----

    def _use(self, document):
        self.idle()
        self.document = document
        text = document.getText()
        controller = document.getCurrentController()
        if controller is not None:
            self.cursor = text.createTextCursorByRange(controller.getViewCursor().getStart())
        else:
            self.cursor = text.createTextCursorByRange(text.getEnd())
        self.on = set()
        self.last = None

    def _target(self):
        """The document to type into: the conversation's, else the user's current one, else a
        new one."""
        if self.document is None:
            self._use(self.office.current_document() or self.office.new_document())
        if not self.locked:
            # Typing into a document shown on screen is much faster when it is not drawn after
            # every piece; it is drawn when the commands pause.
            self.document.lockControllers()
            self.locked = True
        return self.document

    def _new_document(self):
        self._use(self.office.new_document())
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
        document = self._target()
        if not text:
            return
        document.getText().insertString(self.cursor, text, False)
        # Typed text takes the attributes of the text before it; only where those differ from
        # what is switched on does it need formatting of its own.
        if self.last != self.on:
            self.cursor.goLeft(len(text), True)
            self._format()
            self.cursor.collapseToEnd()
        self.last = frozenset(self.on)

    def _backspace(self):
        document = self._target()
        if self.cursor.goLeft(1, True):
            document.getText().insertString(self.cursor, "", True)
            self.last = None

    def _paragraph(self, indent):
        from com.sun.star.text.ControlCharacter import PARAGRAPH_BREAK
        document = self._target()
        document.getText().insertControlCharacter(self.cursor, PARAGRAPH_BREAK, False)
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
        try:
            document = self.document or self.office.current_document()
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
        controller = document.getCurrentController()
        if controller is not None:
            controller.getViewCursor().gotoStart(False)
