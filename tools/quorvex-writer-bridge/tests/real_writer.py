"""A bibliography typed into LibreOffice Writer: `qrvex bib --dde` for WordPerfect, Word and
Ami Pro in turn, through the bridge, into a headless Writer. Each document Writer ends up with
is saved; its text must equal the citations of the text file written by the same run, and its
bold, italic, underline, superscript and hanging-indent paragraphs must be where the style puts
them (read from the saved document's XML and compared with what the formatting engine sends,
as `qrvex format --events --paragraphs` prints it).

Run under dbus-run-session:  real_writer.py QRVEX BRIDGE
Exits 77 (skipped) with the reason when this machine cannot run LibreOffice."""

import os
import sys
import time
import xml.etree.ElementTree as ET

from writer_session import BridgeProcess, Work, Writer, fail, require_writer, run

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
}

# Four references: quotes and brackets for every dialect's quoting, letters beyond ASCII, a run
# of text longer than one text command takes, and a book without a journal.
REFERENCES = [
    ["A=Smith JA, Jones B", "Y=1990", 'T=Cells "in vitro" [ref]', "J=Nature", "V=345",
     "G=12-19", "C=J"],
    ["A=M\u00fcller K, \u00c5str\u00f6m L", "Y=1994", "T=Stra\u00dfe und Gef\u00e4\u00dfe",
     "J=Circulation", "V=90(2)", "G=701-9", "C=J"],
    ["A=Brown C", "Y=2001", "T=A long story",
     "J=" + "Journal of remarkably " + "long and \"quoted\" names " * 4, "V=1", "G=1",
     "K=" + ' "keyword" [x]' * 26, "C=J"],
    ["A=Green D", "Y=1988", "T=Book title", "P=Wiley", "C=B"],
]
STYLE = ["--name", "Writer check", "--journal-connector", "and",
         "--journal", "\\B\\L\\B (\\Y) \\~\\T\\~. \\_\\V\\_:\\Pa. \\J \\K H\\S2\\SO x\\^2\\^\\/\\/",
         "--book-connector", "and", "--book", "\\B\\L\\B (\\Y) \\~\\T\\~. \\Pu.\\/\\/",
         "--sort", "0", "--indent", "10"]
DIALECTS = ("wordperfect", "word", "amipro")


# ---- what the formatting engine sends: paragraphs of runs with their attributes ----

def expected_paragraphs(qrvex, db, config, numbers):
    paragraphs = []
    for number in numbers:
        events = run([qrvex, "format", db, str(number), "--config", config, "--style", "11",
                      "--events", "--paragraphs"])
        on = set()
        for event in events.split("\n"):
            if event == "beginLine":
                paragraphs.append([])
                on = set()
            elif event.startswith("writeRun "):
                paragraphs[-1].append((event[len("writeRun "):], frozenset(on)))
            elif event.startswith("toggleAttribute "):
                on ^= {event.split(" ", 1)[1]}
    return [merge(p) for p in paragraphs]


def merge(runs):
    out = []
    for text, attributes in runs:
        if not text:
            continue
        if out and out[-1][1] == attributes:
            out[-1] = (out[-1][0] + text, attributes)
        else:
            out.append((text, attributes))
    return out


# ---- what the saved document holds ----

def attributes_of(properties):
    """The attributes a style's text properties set, each on (True) or off (False)."""
    found = {}
    if properties is None:
        return found
    weight = properties.get("{%s}font-weight" % NS["fo"])
    if weight is not None:
        found["bold"] = weight == "bold" or (weight.isdigit() and int(weight) >= 600)
    posture = properties.get("{%s}font-style" % NS["fo"])
    if posture is not None:
        found["italic"] = posture in ("italic", "oblique")
    underline = properties.get("{%s}text-underline-style" % NS["style"])
    if underline is not None:
        found["underline"] = underline != "none"
    position = properties.get("{%s}text-position" % NS["style"])
    if position is not None:
        first = position.split()[0]
        raised = 1 if first == "super" else -1 if first == "sub" else (
            (float(first.rstrip("%")) > 0) - (float(first.rstrip("%")) < 0))
        found["superscript"], found["subscript"] = raised > 0, raised < 0
    return found


def length(text):
    """A length of the document's XML ("0.5in", "1.27cm", "-0.5in") in its own unit."""
    number = ""
    for c in text:
        if c in "-+.0123456789":
            number += c
        else:
            break
    return float(number or 0)


def on(settings):
    return frozenset(name for name, value in settings.items() if value)


def document_paragraphs(fodt):
    root = ET.parse(fodt).getroot()
    text_styles, hanging = {}, {}
    for style in root.iter("{%s}style" % NS["style"]):
        name = style.get("{%s}name" % NS["style"])
        text_styles[name] = attributes_of(style.find("style:text-properties", NS))
        paragraph = style.find("style:paragraph-properties", NS)
        if paragraph is not None:
            left = length(paragraph.get("{%s}margin-left" % NS["fo"], "0"))
            indent = length(paragraph.get("{%s}text-indent" % NS["fo"], "0"))
            hanging[name] = left > 0 and indent == -left
    body = root.find("office:body/office:text", NS)
    paragraphs = []
    for p in body.iter("{%s}p" % NS["text"]):
        runs = []

        def walk(element, settings):
            if element.text:
                runs.append((element.text, on(settings)))
            for child in element:
                tag = child.tag.split("}")[1]
                if tag == "span":
                    inner = dict(settings)
                    inner.update(text_styles.get(child.get("{%s}style-name" % NS["text"]), {}))
                    walk(child, inner)
                elif tag == "s":
                    runs.append((" " * int(child.get("{%s}c" % NS["text"], "1")), on(settings)))
                elif tag == "tab":
                    runs.append(("\t", on(settings)))
                if child.tail:
                    runs.append((child.tail, on(settings)))

        walk(p, dict(text_styles.get(p.get("{%s}style-name" % NS["text"]), {})))
        paragraphs.append((merge(runs), hanging.get(p.get("{%s}style-name" % NS["text"]), False)))
    return paragraphs


def main():
    if len(sys.argv) != 3:
        fail("usage: real_writer.py QRVEX BRIDGE")
    qrvex, bridge = sys.argv[1], sys.argv[2]
    require_writer()
    work = Work()
    process = None
    try:
        lib = work.file("lib")
        run([qrvex, "init", lib])
        db, config = os.path.join(lib, "check.Qrv"), os.path.join(lib, "qrvex.cfg")
        run([qrvex, "create", db])
        for fields in REFERENCES:
            run([qrvex, "add", db] + fields)
        run([qrvex, "style", "set", config, "11"] + STYLE)
        numbers = list(range(1, len(REFERENCES) + 1))
        expected = expected_paragraphs(qrvex, db, config, numbers)

        started = time.monotonic()
        process = BridgeProcess(bridge, work)
        process.wait_ready()
        print("bridge and Writer ready in %.1f s" % (time.monotonic() - started), flush=True)
        writer = Writer(work.pipe)

        for dialect in DIALECTS:
            text_file = work.file(dialect + ".txt")
            started = time.monotonic()
            out = run([qrvex, "bib", db, "--config", config, "--style", "11", "--refs",
                       ",".join(map(str, numbers)), "--dde", "--wp-type", dialect,
                       "--text", text_file])
            if out.strip() != "formatted: %d" % len(numbers):
                fail("%s: qrvex said %r" % (dialect, out))
            # The bridge may still be typing what came last: wait until Writer has it all.
            deadline = time.monotonic() + 60
            while True:
                documents = writer.documents()
                if len(documents) == 1:
                    fodt = work.file(dialect + ".fodt")
                    Writer.store(documents[0], fodt, "OpenDocument Text Flat XML")
                    paragraphs = document_paragraphs(fodt)
                    if len(paragraphs) >= len(expected):
                        break
                if time.monotonic() > deadline:
                    fail("%s: Writer has %d documents" % (dialect, len(documents)))
                time.sleep(0.2)
            document = documents[0]
            text_out = work.file(dialect + ".document.txt")
            Writer.store(document, text_out, "Text (encoded)", "UTF8,LF,,,")
            document.close(True)
            check(dialect, text_file, text_out, fodt, expected)
            print("%s: %d paragraphs as the style puts them (%.1f s)" %
                  (dialect, len(expected), time.monotonic() - started), flush=True)
    finally:
        if process is not None:
            process.stop()
        work.remove()
    print("1 passed, 0 failed")


def check(dialect, text_file, text_out, fodt, expected):
    # The text: the citations of the text file, one paragraph each (the file is in code page
    # 437 with CR LF; with DDE on it is not wrapped).
    with open(text_file, "rb") as f:
        citations = f.read().decode("cp437").split("\r\n")
    with open(text_out, encoding="utf-8-sig") as f:
        lines = f.read().split("\n")
    # Ami Pro's start is three new paragraphs in the document at hand, not a new document.
    lead = 3 if dialect == "amipro" else 0
    got = lines[lead:lead + len(citations)]
    if got != citations or any(lines[:lead]) or any(lines[lead + len(citations):]):
        fail("%s: the document's text differs from the text file\n document: %r\n text file: %r"
             % (dialect, lines, citations))

    # The formatting, paragraph by paragraph.
    paragraphs = document_paragraphs(fodt)[lead:lead + len(expected)]
    for number, (want, (runs, hanging)) in enumerate(zip(expected, paragraphs), 1):
        if runs != want:
            fail("%s, paragraph %d:\n document:  %r\n the style: %r" % (dialect, number, runs, want))
        if not hanging:
            fail("%s, paragraph %d has no hanging indent" % (dialect, number))


if __name__ == "__main__":
    main()
