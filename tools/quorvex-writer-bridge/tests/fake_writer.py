"""A LibreOffice of the tests' own for the bridge's Writer code: the few UNO objects the bridge
uses (desktop, text documents, their text, cursors and view cursor), holding plain text, and an
office that can be killed and started anew. Every object of a killed office, and of a document
the user closed, raises as UNO's proxies do once their office is gone."""

from quorvex_writer_bridge import writer


class Gone(RuntimeError):
    """What a call on an object of a dead office, or of a closed document, raises."""


class _Part:
    def __init__(self, document):
        self.document = document

    def check(self):
        if self.document.office.dead or self.document.closed:
            raise Gone("Binary URP bridge disposed during call")


class FakeCursor(_Part):
    def __init__(self, document, at):
        super().__init__(document)
        self.start = self.end = at

    def getText(self):
        self.check()
        return self.document.text

    def getStart(self):
        self.check()
        return FakeCursor(self.document, self.start)

    def getEnd(self):
        self.check()
        return FakeCursor(self.document, self.end)

    def goLeft(self, count, expand):
        self.check()
        if self.end - count < 0:
            return False
        self.end -= count
        if not expand:
            self.start = self.end
        return True

    def collapseToEnd(self):
        self.check()
        self.start = self.end = max(self.start, self.end)

    def setPropertyValues(self, names, values):
        self.check()

    def gotoRange(self, other, expand):
        self.check()
        self.start = self.end = other.end

    def gotoStart(self, expand):
        self.check()
        self.start = self.end = 0


class FakeText(_Part):
    def createTextCursorByRange(self, where):
        self.check()
        return FakeCursor(self.document, where.end)

    def getEnd(self):
        self.check()
        return FakeCursor(self.document, len(self.document.content))

    def _insert(self, cursor, text, absorb):
        self.check()
        low, high = sorted((cursor.start, cursor.end))
        if not absorb:
            low = high = cursor.end
        content = self.document.content
        self.document.content = content[:low] + text + content[high:]
        # The view cursor stays where it was: only the bridge moves it.
        cursor.start = cursor.end = low + len(text)

    def insertString(self, cursor, text, absorb):
        if self.document.inserts_left is not None:
            if self.document.inserts_left == 0:
                self.document.closed = True
            self.document.inserts_left -= 1
        self._insert(cursor, text, absorb)

    def insertControlCharacter(self, cursor, character, absorb):
        self._insert(cursor, "\n", absorb)


class FakeController(_Part):
    def getViewCursor(self):
        self.check()
        return self.document.view

    def getFrame(self):
        self.check()
        return self

    def createStatusIndicator(self):
        class Indicator:
            def start(self, text, steps):
                pass

            def end(self):
                pass
        return Indicator()


class FakeDocument:
    def __init__(self, office, content=""):
        self.office = office
        self.closed = False
        # When set, the user closes the document just before that many more texts are typed.
        self.inserts_left = None
        self.content = content
        self.text = FakeText(self)
        self.view = FakeCursor(self, len(content))
        self.controller = FakeController(self)

    def check(self):
        _Part(self).check()

    def getText(self):
        self.check()
        return self.text

    def getCurrentController(self):
        self.check()
        return self.controller

    def supportsService(self, name):
        self.check()
        return name == "com.sun.star.text.TextDocument"

    def lockControllers(self):
        self.check()

    def unlockControllers(self):
        self.check()


class FakeDesktop:
    def __init__(self, office):
        self.office = office

    def getCurrentComponent(self):
        if self.office.dead:
            raise Gone("Binary URP bridge disposed during call")
        current = self.office.current
        return current if current is not None and not current.closed else None

    def loadComponentFromURL(self, url, frame, flags, properties):
        if self.office.dead:
            raise Gone("Binary URP bridge disposed during call")
        document = FakeDocument(self.office)
        self.office.documents.append(document)
        self.office.current = document
        return document


class FakeLibreOffice:
    """One run of LibreOffice after another, the first running already: kill() ends the running
    one; the next attach starts a new one, with no documents."""

    def __init__(self):
        self.dead = False
        self.documents = []
        self.current = None
        self.starts = 1

    def kill(self):
        self.dead = True

    def start(self):
        if self.dead:
            self.dead = False
            self.documents = []
            self.current = None
            self.starts += 1

    def open(self, content):
        """A document the user works in, its cursor at its end."""
        document = FakeDocument(self, content)
        self.documents.append(document)
        self.current = document
        return document


class FakeOffice(writer.Office):
    """The bridge's own Office over a FakeLibreOffice instead of a UNO pipe."""

    def __init__(self, libreoffice):
        super().__init__("fake-pipe")
        self.libreoffice = libreoffice

    def _resolve(self):
        from com.sun.star.connection import NoConnectException
        if self.libreoffice.dead:
            raise NoConnectException("nothing on the pipe", None)
        return self

    def _start(self):
        self.libreoffice.start()
        self._context = self

    # The component context and its service manager, which give the desktop.
    @property
    def ServiceManager(self):
        return self

    def createInstanceWithContext(self, name, context):
        if name != "com.sun.star.frame.Desktop":
            # No Python loader: the bridge types from its own process.
            raise Gone("no service %s" % name)
        return FakeDesktop(self.libreoffice)
