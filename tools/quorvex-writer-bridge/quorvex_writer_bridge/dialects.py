"""The commands of the three macro languages, read into the steps a Writer document carries out.

Each reader takes the text of one execute transaction (Windows-1252, its terminating zero
removed) and gives the list of steps, or raises NotProcessed when any part of it is not one of
the commands it knows. Nothing is carried out before the whole command has been read.

Steps:
  ("new_document",)        a new document
  ("type", text)           text at the cursor
  ("backspace",)           remove the character before the cursor
  ("paragraph",)           end the paragraph; "keep" or "reset" its hanging indent
  ("toggle", attribute)    bold, italic, underline, superscript or subscript, on or off
  ("hanging_indent",)      the current paragraph hangs
  ("status", text)         a message in the status bar ("" clears it)
  ("go_to_start",)         the cursor to the start of the document
"""

import codecs
import re

ATTRIBUTES = ("bold", "italic", "underline", "superscript", "subscript")


class NotProcessed(Exception):
    """A command the bridge does not carry out."""


class Ended(Exception):
    """The document of a conversation can take no more steps: Writer went away, or the document
    was closed. The conversation ends with it; nothing of it goes anywhere else. `done` is the
    number of commands of the batch in hand that were carried out before."""

    def __init__(self, message, done=0):
        super().__init__(message)
        self.done = done


def _free_bytes(error):
    # The bytes Windows-1252 leaves free (0x81, 0x8D, 0x8F, 0x90, 0x9D), as the characters of
    # their values.
    return "".join(map(chr, error.object[error.start:error.end])), error.end


codecs.register_error("quorvex-cp1252", _free_bytes)


def decode(data):
    """Windows-1252 bytes as text; the five bytes the code page leaves free keep their values."""
    return data.decode("cp1252", "quorvex-cp1252")


def _plain(text):
    # Line breaks and other control characters in a field are not the word processor's business:
    # they are typed as spaces (a tab stays a tab).
    return "".join(c if c == "\t" or ord(c) >= 32 else " " for c in text)


class _Reader:
    """A small scanner over one command text."""

    def __init__(self, text):
        self.text = text
        self.at = 0

    def done(self):
        return self.at >= len(self.text)

    def peek(self, n=1):
        return self.text[self.at:self.at + n]

    def take(self, expected, fold=False):
        part = self.text[self.at:self.at + len(expected)]
        if (part.lower() == expected.lower()) if fold else (part == expected):
            self.at += len(expected)
            return True
        return False

    def need(self, expected, fold=False):
        if not self.take(expected, fold):
            raise NotProcessed("expected %r at %d" % (expected, self.at))

    def spaces(self):
        while self.peek() in (" ", "\t"):
            self.at += 1

    def name(self):
        match = re.compile(r"[A-Za-z][A-Za-z0-9_$]*").match(self.text, self.at)
        if not match:
            raise NotProcessed("expected a name at %d" % self.at)
        self.at = match.end()
        return match.group(0)

    def quoted(self, doubled):
        """A string in double quotes; with `doubled`, "" inside stands for one quote."""
        self.need('"')
        out = []
        while True:
            if self.done():
                raise NotProcessed("unterminated string")
            c = self.text[self.at]
            self.at += 1
            if c != '"':
                out.append(c)
            elif doubled and self.peek() == '"':
                out.append('"')
                self.at += 1
            else:
                return "".join(out)


# ---- WordPerfect: FontBold(), Type("text with "" for a quote"), ... ----

_WORDPERFECT = {
    "filenew": [("new_document",)],
    "fontbold": [("toggle", "bold")],
    "fontitalic": [("toggle", "italic")],
    "fontunderline": [("toggle", "underline")],
    "fontsuperscript": [("toggle", "superscript")],
    "fontsubscript": [("toggle", "subscript")],
    "paragraphhangingindent": [("hanging_indent",)],
    # A hanging indent lasts for its paragraph in WordPerfect.
    "hardreturn": [("paragraph", "reset")],
}


def read_wordperfect(text):
    reader = _Reader(text)
    steps = []
    reader.spaces()
    while not reader.done():
        name = reader.name().lower()
        reader.spaces()
        reader.need("(")
        reader.spaces()
        if name == "type":
            steps.append(("type", _plain(reader.quoted(doubled=True))))
            reader.spaces()
        elif name not in _WORDPERFECT:
            raise NotProcessed("unknown command %s" % name)
        else:
            steps.extend(_WORDPERFECT[name])
        reader.need(")")
        reader.spaces()
        reader.take(";")
        reader.spaces()
    if not steps:
        raise NotProcessed("no command")
    return steps


# ---- Word: [Bold], [Insert "a" + Chr$(34) + "b"], several in one execute ----

_WORD = {
    "bold": [("toggle", "bold")],
    "italic": [("toggle", "italic")],
    "underline": [("toggle", "underline")],
    "superscript": [("toggle", "superscript")],
    "subscript": [("toggle", "subscript")],
    "hangingindent": [("hanging_indent",)],
    # A new paragraph keeps the formatting of the one it ends, as in Word.
    "insertpara": [("paragraph", "keep")],
}


def _word_string(reader):
    """A string expression: literals and Chr$(n) joined by +."""
    parts = []
    while True:
        reader.spaces()
        if reader.peek() == '"':
            parts.append(reader.quoted(doubled=False))
        elif reader.take("chr$(", fold=True):
            reader.spaces()
            match = re.compile(r"[0-9]{1,3}").match(reader.text, reader.at)
            if not match or not 1 <= int(match.group(0)) <= 255:
                raise NotProcessed("bad Chr$")
            reader.at = match.end()
            parts.append(decode(bytes([int(match.group(0))])))
            reader.spaces()
            reader.need(")")
        else:
            raise NotProcessed("expected a string at %d" % reader.at)
        reader.spaces()
        if not reader.take("+"):
            return "".join(parts)


def read_word(text):
    reader = _Reader(text)
    steps = []
    reader.spaces()
    while not reader.done():
        reader.need("[")
        reader.spaces()
        name = reader.name().lower()
        reader.spaces()
        if name == "insert":
            steps.append(("type", _plain(_word_string(reader))))
        elif name == "print":
            steps.append(("status", _plain(_word_string(reader))))
        elif name == "filenew":
            reader.need(".NewTemplate", fold=True)
            reader.spaces()
            reader.need("=")
            reader.spaces()
            reader.need("0")
            steps.append(("new_document",))
        elif name == "editgoto":
            reader.need(".Destination", fold=True)
            reader.spaces()
            reader.need("=")
            reader.spaces()
            if reader.quoted(doubled=False).lower() != "\\startofdoc":
                raise NotProcessed("only the start of the document")
            steps.append(("go_to_start",))
        elif name in _WORD:
            steps.extend(_WORD[name])
        else:
            raise NotProcessed("unknown statement %s" % name)
        reader.spaces()
        reader.need("]")
        reader.spaces()
    if not steps:
        raise NotProcessed("no command")
    return steps


# ---- Ami Pro: [Bold()], [Type("keys")], [StatusBarMsg ("text")] ----

_AMIPRO = {
    "bold": [("toggle", "bold")],
    "italic": [("toggle", "italic")],
    "underline": [("toggle", "underline")],
    "indentrest": [("hanging_indent",)],
}
_AMIPRO_EFFECTS = {"superscript": "superscript", "subscript": "subscript"}


def _amipro_keys(reader):
    """The argument of Type: keystrokes. [[ is a bracket, [Enter] and [backspace] are keys, and
    "" types two quotes (Quorvex follows it with [backspace] to leave one)."""
    reader.need('"')
    steps = []
    typed = []

    def flush():
        if typed:
            steps.append(("type", _plain("".join(typed))))
            typed.clear()

    while True:
        if reader.done():
            raise NotProcessed("unterminated string")
        c = reader.text[reader.at]
        if c == '"':
            if reader.peek(2) == '""':
                typed.append('""')
                reader.at += 2
                continue
            reader.at += 1
            break
        if c == "[":
            if reader.peek(2) == "[[":
                typed.append("[")
                reader.at += 2
                continue
            end = reader.text.find("]", reader.at)
            key = reader.text[reader.at + 1:end].lower() if end > 0 else ""
            if key == "enter":
                flush()
                steps.append(("paragraph", "keep"))
            elif key == "backspace":
                if typed:
                    typed[-1] = typed[-1][:-1]
                    if not typed[-1]:
                        typed.pop()
                else:
                    flush()
                    steps.append(("backspace",))
            else:
                raise NotProcessed("unknown key [%s]" % key)
            reader.at = end + 1
            continue
        typed.append(c)
        reader.at += 1
    flush()
    return steps


def read_amipro(text):
    reader = _Reader(text)
    steps = []
    reader.spaces()
    while not reader.done():
        reader.need("[")
        reader.spaces()
        name = reader.name().lower()
        reader.spaces()
        reader.need("(")
        reader.spaces()
        if name == "type":
            steps.extend(_amipro_keys(reader))
        elif name == "statusbarmsg":
            steps.append(("status", _plain(reader.quoted(doubled=True))))
        elif name == "specialeffects":
            effect = reader.name().lower()
            if effect not in _AMIPRO_EFFECTS:
                raise NotProcessed("unknown effect %s" % effect)
            steps.append(("toggle", _AMIPRO_EFFECTS[effect]))
        elif name in _AMIPRO:
            steps.extend(_AMIPRO[name])
        else:
            raise NotProcessed("unknown command %s" % name)
        reader.spaces()
        reader.need(")")
        reader.spaces()
        reader.need("]")
        reader.spaces()
    if not steps:
        raise NotProcessed("no command")
    return steps


READERS = {"wordperfect": read_wordperfect, "word": read_word, "amipro": read_amipro}


def read(dialect, data):
    """The steps of one execute's data (bytes, with or without its terminating zero)."""
    if data.endswith(b"\0"):
        data = data[:-1]
    if b"\0" in data:
        raise NotProcessed("a zero byte inside the command")
    return READERS[dialect](decode(data))
