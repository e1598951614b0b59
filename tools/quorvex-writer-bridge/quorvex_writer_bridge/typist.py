"""The hands that type into a Writer document: the UNO calls that carry out the steps of a
conversation, op by op, and the component that lets them run inside LibreOffice itself.

A Typist works in the bridge's process, where every UNO call crosses the pipe to LibreOffice and
back, or inside LibreOffice, loaded by its Python loader from this very file, where its calls
are calls within one process. The bridge hands it a whole batch of ops in one call then,
instead of making each call across the pipe, and the document is the same either way.

This file is read by LibreOffice's loader on its own, outside the package: it imports nothing
of the bridge, and only what LibreOffice's Python has.

Ops (tuples; the bridge makes them from the dialects' steps and the attributes switched on):
  ("use", document, at_cursor)        type into this document from now on: at the cursor of its
                                      view (the user's document), else at its end
  ("type", text, attributes)          text with exactly these attributes switched on
  ("backspace",)                      remove the character before the cursor
  ("paragraph", "keep" | "reset")     end the paragraph; the next one keeps the indent or has none
  ("hanging_indent",)                 the current paragraph hangs
  ("status", text, document)          a message in the status bar of the typist's document, or
                                      of `document` when it has none yet ("" clears it)
  ("go_to_start",)                    the view's cursor to the start of the document
  ("idle",)                           let the document show what it got
  ("finish",)                         the end of the conversation: the user's cursor goes on
                                      after what was typed at it
"""

import hashlib
import os

import uno

from com.sun.star.awt.FontSlant import ITALIC, NONE as UPRIGHT
from com.sun.star.awt.FontUnderline import NONE as NO_LINE, SINGLE
from com.sun.star.awt.FontWeight import BOLD, NORMAL
from com.sun.star.text.ControlCharacter import PARAGRAPH_BREAK

# Units of 1/100 mm: a hanging indent of 1.27 cm, as a word processor's default tab.
HANGING_INDENT = 1270

# setPropertyValues wants the names in order.
_CHARACTER = ("CharEscapement", "CharEscapementHeight", "CharPosture", "CharUnderline",
              "CharWeight")
_INDENT = ("ParaFirstLineIndent", "ParaLeftMargin")
_OPS = ("use", "type", "backspace", "paragraph", "hanging_indent", "status", "go_to_start",
        "idle", "finish")


def _fingerprint():
    with open(__file__, "rb") as source:
        return hashlib.sha256(source.read()).hexdigest()[:16]


# The component's name carries this file's fingerprint: a LibreOffice that loaded another
# version of it before (it keeps what it loaded until it ends) has no component of this name,
# and the bridge then types from its own process.
IMPLEMENTATION = "org.quorvex.WriterBridge.Typist." + _fingerprint()


def location():
    """The URL from which LibreOffice's Python loader reads this file."""
    return uno.systemPathToFileUrl(os.path.realpath(__file__))


class Typist:
    """A document being typed into: its cursor, the attributes of the text before the cursor, the
    status bar message and whether its view is locked."""

    def __init__(self, selecting=False):
        # Inside Writer a typed text that needs attributes of its own is selected as it is
        # typed, which saves Writer a cursor movement; the bridge's own process moves the
        # cursor back over it, as it always has. The documents are the same.
        self.selecting = selecting
        self.document = None
        self.cursor = None
        self.text = None
        self.last = None       # the attributes of the text just before the cursor, if known
        self.indicator = None
        self.locked = False
        self.at_cursor = False  # typing into the user's document at the user's cursor

    def perform(self, ops):
        """Carries the ops out in order. Returns (ops carried out, "") when all were, else
        (the number before the one that failed, what failed)."""
        for done, op in enumerate(ops):
            try:
                if op[0] not in _OPS:
                    raise ValueError("no such op: %s" % op[0])
                getattr(self, "_" + op[0])(*op[1:])
            except Exception as error:  # the office is gone, or the user closed the document
                return (done, str(error) or type(error).__name__)
        return (len(ops), "")

    def _lock(self):
        if not self.locked:
            # Typing into a document shown on screen is much faster when it is not drawn after
            # every piece; it is drawn when the commands pause.
            self.document.lockControllers()
            self.locked = True

    def _use(self, document, at_cursor):
        self._idle()
        self.document = document
        controller = document.getCurrentController()
        if controller is not None:
            # Where the user's cursor is, in the body, a table cell or a frame.
            view = controller.getViewCursor()
            self.cursor = view.getText().createTextCursorByRange(view.getStart())
        else:
            text = document.getText()
            self.cursor = text.createTextCursorByRange(text.getEnd())
        self.text = self.cursor.getText()
        self.at_cursor = at_cursor
        self.last = None
        self._lock()

    def _format(self, attributes):
        """Gives the selected text exactly these attributes (set explicitly, so that nothing is
        taken over from the text before it)."""
        escapement, height = 0, 100
        if "superscript" in attributes:
            escapement, height = 33, 58
        elif "subscript" in attributes:
            escapement, height = -33, 58
        self.cursor.setPropertyValues(
            _CHARACTER,
            (escapement, height, ITALIC if "italic" in attributes else UPRIGHT,
             SINGLE if "underline" in attributes else NO_LINE,
             BOLD if "bold" in attributes else NORMAL))

    def _type(self, text, attributes):
        self._lock()
        if not text:
            return
        attributes = frozenset(attributes)
        # Typed text takes the attributes of the text before it; only where those differ from
        # what is switched on does it need formatting of its own.
        if self.last == attributes:
            self.text.insertString(self.cursor, text, False)
        else:
            if self.selecting:
                self.text.insertString(self.cursor, text, True)
            else:
                self.text.insertString(self.cursor, text, False)
                self.cursor.goLeft(len(text), True)
            self._format(attributes)
            self.cursor.collapseToEnd()
        self.last = attributes

    def _backspace(self):
        self._lock()
        if self.cursor.goLeft(1, True):
            self.text.insertString(self.cursor, "", True)
            self.last = None

    def _paragraph(self, indent):
        self._lock()
        self.text.insertControlCharacter(self.cursor, PARAGRAPH_BREAK, False)
        # A new paragraph may carry on the attributes the last one ended with.
        self.last = None
        if indent == "reset":
            self.cursor.setPropertyValues(_INDENT, (0, 0))

    def _hanging_indent(self):
        self._lock()
        self.cursor.setPropertyValues(_INDENT, (-HANGING_INDENT, HANGING_INDENT))

    def _status(self, text, document):
        # The status bar is no part of the document: what goes wrong there is let go.
        try:
            document = self.document or document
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
        self._lock()
        self._idle()
        self.at_cursor = False
        controller = self.document.getCurrentController()
        if controller is not None:
            controller.getViewCursor().gotoStart(False)

    def _idle(self):
        locked, self.locked = self.locked, False
        if locked and self.document is not None:
            self.document.unlockControllers()

    def _finish(self):
        # What the status bar says stays there (Word's "complete!"), until a status replaces it.
        self._idle()
        if self.at_cursor:
            try:
                view = self.document.getCurrentController().getViewCursor()
                view.gotoRange(self.cursor.getEnd(), False)
            except Exception:
                pass


# ---- the component LibreOffice's Python loader makes of this file ----

try:
    import unohelper
    from com.sun.star.task import XJob
except ImportError:  # pragma: no cover (both come with LibreOffice's Python bridge)
    unohelper = None

if unohelper is not None:
    class InWriter(unohelper.Base, XJob):
        """A Typist inside LibreOffice: execute((NamedValue("ops", ops),)) carries the ops out
        and gives what perform gives. If the bridge goes away in the middle of a batch, the
        document it typed into is not left without its view."""

        def __init__(self, context):
            self.typist = Typist(selecting=True)

        def execute(self, arguments):
            for argument in arguments:
                if argument.Name == "ops":
                    return self.typist.perform(argument.Value)
            return (0, "no ops")

        def __del__(self):
            try:
                self.typist._idle()
            except Exception:
                pass

    g_ImplementationHelper = unohelper.ImplementationHelper()
    g_ImplementationHelper.addImplementation(InWriter, IMPLEMENTATION, (IMPLEMENTATION,))
