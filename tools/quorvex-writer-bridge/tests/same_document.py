"""The bridge types the same documents inside Writer as from its own process, one UNO call for
each piece (--step-by-step, the way it types where Writer cannot run its typist): qrvex bib
--dde for each word processor, into a new document in two styles (one with every attribute),
at the cursor of a document of the user's that has formatting of its own (inside a bold, red,
larger run of an indented paragraph), and a formatted Cite into a table cell. Every document is
saved, and its text, the attributes of every character and the properties of every paragraph
are compared, with where the user's cursor stands afterwards.

Run under dbus-run-session:
  same_document.py QRVEX BRIDGE [--reference PROGRAM [OPTION...]]
The reference is BRIDGE --step-by-step unless another bridge program is named (with options
for it after its name). Exits 77 (skipped) with the reason when LibreOffice cannot run here."""

import os
import sys
import time
import xml.etree.ElementTree as ET

from real_writer import REFERENCES, STYLE
from writer_session import BridgeProcess, Work, Writer, demo_library, fail, require_writer, run

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
}
PREFIXES = {
    "urn:oasis:names:tc:opendocument:xmlns:style:1.0": "style",
    "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0": "fo",
    "urn:oasis:names:tc:opendocument:xmlns:text:1.0": "text",
    "urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0": "loext",
    "http://openoffice.org/2009/office": "officeooo",
}
DIALECTS = ("word", "wordperfect", "amipro")
DEMO = 40


# ---- what a saved document holds ----

def _short(name):
    space, _, local = name[1:].partition("}")
    return "%s:%s" % (PREFIXES.get(space, space), local) if name.startswith("{") else name


def _properties(element):
    """A style's or properties element's attributes and children, less the ids of editing
    sessions (rsid), which differ from one run of LibreOffice to the next."""
    if element is None:
        return {}
    found = {_short(key): value for key, value in element.attrib.items()
             if not key.endswith("rsid")}
    for number, child in enumerate(element):
        found["%s#%d" % (_short(child.tag), number)] = repr(sorted(_properties(child).items()))
    return found


def contents(fodt):
    """The paragraphs of a document saved as flat OpenDocument, in order, cells' included: each
    its style, paragraph properties and own text properties, and its text in runs of characters
    whose text properties (the paragraph's and its spans', merged) are the same."""
    root = ET.parse(fodt).getroot()
    styles = {}
    for style in root.find("office:automatic-styles", NS):
        name = style.get("{%s}name" % NS["style"])
        styles[name] = (
            {k: v for k, v in _properties(style).items() if k != "style:name" and "#" not in k},
            _properties(style.find("style:paragraph-properties", NS)),
            _properties(style.find("style:text-properties", NS)))
    body = root.find("office:body/office:text", NS)
    paragraphs = []
    for p in body.iter():
        if p.tag not in ("{%s}p" % NS["text"], "{%s}h" % NS["text"]):
            continue
        name = p.get("{%s}style-name" % NS["text"])
        own, paragraph, text = styles.get(name, ({"common": name}, {}, {}))
        runs = []

        def add(chars, settings):
            if not chars:
                return
            key = sorted(settings.items())
            if runs and runs[-1][1] == key:
                runs[-1] = (runs[-1][0] + chars, key)
            else:
                runs.append((chars, key))

        def walk(element, settings):
            add(element.text, settings)
            for child in element:
                tag = child.tag.split("}")[1]
                if tag == "span":
                    inner = dict(settings)
                    inner.update(styles.get(child.get("{%s}style-name" % NS["text"]),
                                            ({}, {}, {}))[2])
                    walk(child, inner)
                elif tag == "s":
                    add(" " * int(child.get("{%s}c" % NS["text"], "1")), settings)
                elif tag == "tab":
                    add("\t", settings)
                elif tag == "line-break":
                    add("\n", settings)
                add(child.tail, settings)

        walk(p, dict(text))
        paragraphs.append((sorted(own.items()), sorted(paragraph.items()), sorted(text.items()),
                           runs))
    return paragraphs


def first_difference(a, b):
    for number, (x, y) in enumerate(zip(a, b), 1):
        if x != y:
            return "paragraph %d:\n  %r\n  %r" % (number, x, y)
    return "%d paragraphs against %d" % (len(a), len(b))


# ---- the documents of each way of typing ----

def user_document(writer):
    """A document of the user's: a bold, red, larger run inside an indented paragraph, the
    cursor in the middle of that run, and a table whose first cell holds italic text."""
    import uno  # noqa: F401
    from com.sun.star.awt.FontSlant import ITALIC
    from com.sun.star.text.ControlCharacter import PARAGRAPH_BREAK
    document = writer.open("")
    text = document.getText()
    cursor = text.createTextCursor()
    text.insertString(cursor, "Dear reader,", False)
    text.insertControlCharacter(cursor, PARAGRAPH_BREAK, False)
    text.insertString(cursor, "See the list here. More text.", False)
    cursor.setPropertyValues(("ParaFirstLineIndent", "ParaLeftMargin"), (300, 500))
    cursor.goLeft(len(" here. More text."), False)
    cursor.goLeft(len("the list"), True)
    cursor.setPropertyValues(("CharColor", "CharHeight", "CharWeight"), (0xC00000, 14.0, 150.0))
    table = document.createInstance("com.sun.star.text.TextTable")
    table.initialize(2, 2)
    text.insertTextContent(text.getEnd(), table, False)
    cell = table.getCellByName("A1")
    cell.setString("Cited: ")
    whole = cell.createTextCursor()
    whole.gotoEnd(True)
    whole.setPropertyValue("CharPosture", ITALIC)
    return document, cell


def put_cursor(document, where):
    """The view cursor to `where`, a (text, characters from its start) pair."""
    text, offset = where
    cursor = text.createTextCursor()
    cursor.gotoStart(False)
    cursor.goRight(offset, False)
    document.getCurrentController().getViewCursor().gotoRange(cursor, False)


def before_cursor(document):
    """The text before the user's cursor, in the text (body, cell) it stands in."""
    view = document.getCurrentController().getViewCursor()
    cursor = view.getText().createTextCursor()
    cursor.gotoStart(False)
    cursor.gotoRange(view.getStart(), True)
    return cursor.getString()


def documents_of(program, options, qrvex, work, lib, expect):
    """Every scenario's document, as `contents` gives it, and the text before the user's cursor
    where the scenario typed at it, with the bridge `program` and its options."""
    db, config, everything, some, special = lib
    bridge = BridgeProcess(program, work, options)
    results = {}
    try:
        bridge.wait_ready()
        writer = Writer(work.pipe)
        for dialect in DIALECTS:
            scenarios = [("new document, style %s" % style,
                          ["bib", db, "--style", style, "--numbers", everything, "--dde"], None)
                         for style in ("5", "11")]
            scenarios.append(("at the cursor", ["bib", db, "--style", "5", "--refs", some,
                                                "--dde"] +
                              (["--at-cursor"] if dialect != "amipro" else []), "text"))
            scenarios.append(("a Cite in a table cell",
                              ["cite", db, "3,7,%d" % special[0], "--style", "5",
                               "--formatted"], "cell"))
            for name, command, where in scenarios:
                for document in writer.documents():
                    document.close(True)
                document = None
                if where is not None:
                    document, cell = user_document(writer)
                    put_cursor(document, (document.getText(), len("Dear reader,\nSee the li"))
                               if where == "text" else (cell, len("Cited: ")))
                out = run([qrvex] + command + ["--config", config, "--wp-type", dialect])
                if command[0] == "bib" and not out.startswith("formatted: "):
                    fail("%s, %s: qrvex said %r" % (dialect, name, out))
                documents = writer.documents()
                if len(documents) != 1:
                    fail("%s, %s: %d documents in Writer" % (dialect, name, len(documents)))
                fodt = work.file("%s-%s.fodt" % (dialect, len(results)))
                Writer.store(documents[0], fodt, "OpenDocument Text Flat XML")
                results[(dialect, name)] = (
                    contents(fodt), before_cursor(document) if document is not None else None)
        if expect not in bridge.text():
            fail("the bridge %s did not say %r:\n%s" % (" ".join([program] + options), expect,
                                                         bridge.text()))
    finally:
        bridge.stop()
    return results


def main():
    if len(sys.argv) < 3 or (len(sys.argv) > 3 and sys.argv[3] != "--reference"):
        fail("usage: same_document.py QRVEX BRIDGE [--reference PROGRAM [OPTION...]]")
    qrvex, bridge = sys.argv[1], sys.argv[2]
    reference, options = bridge, ["--step-by-step"]
    if len(sys.argv) > 4:
        reference, options = sys.argv[4], sys.argv[5:]
    require_writer()
    work = Work()
    try:
        db, config, _ = demo_library(qrvex, work, DEMO)
        # Quotes, brackets, letters beyond ASCII, long runs: the references of real_writer.
        special = [int(run([qrvex, "add", db] + fields)) for fields in REFERENCES]
        run([qrvex, "style", "set", config, "11"] + STYLE)
        everything = work.file("everything.txt")
        with open(everything, "w") as f:
            f.write("".join("%d\n" % n for n in list(range(1, DEMO + 1)) + special))
        lib = (db, config, everything, "1,2,3,%d,%d" % (special[0], special[2]), special)

        started = time.monotonic()
        fast = documents_of(bridge, [], qrvex, work, lib, "typing inside Writer")
        print("typed inside Writer in %.1f s" % (time.monotonic() - started), flush=True)
        started = time.monotonic()
        slow = documents_of(reference, options, qrvex, work, lib,
                            "one call at a time" if reference == bridge else "")
        print("typed by the reference in %.1f s" % (time.monotonic() - started), flush=True)

        for key, (paragraphs, cursor) in fast.items():
            want, want_cursor = slow[key]
            if paragraphs != want:
                fail("%s, %s: the documents differ at %s" % (key + (first_difference(
                    paragraphs, want),)))
            if cursor != want_cursor:
                fail("%s, %s: the cursor stands after %r, not %r" % (key + (cursor,
                                                                             want_cursor)))
            # Not two empty documents alike: the bibliography is there, formatted (only the
            # bridge sets the text position).
            if not any("text-position" in name for paragraph in paragraphs
                       for _, settings in paragraph[3] for name, _ in settings):
                fail("%s, %s: the document holds %r" % (key + (paragraphs,)))
            print("%s, %s: the same, %d paragraphs" % (key + (len(paragraphs),)), flush=True)
    finally:
        work.remove()
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
