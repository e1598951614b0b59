"""The manual page quorvex-writer-bridge(1), made from the program's own --help.

    python3 -m quorvex_writer_bridge.manual quorvex-writer-bridge.1 MONTH VERSION
"""

import os
import sys


def roff(text):
    """Text for a roff text line, every character as typed."""
    out = []
    for c in text:
        out.append({"\\": "\\e", "-": "\\-", "'": "\\(aq", "`": "\\(ga", "^": "\\(ha",
                    "~": "\\(ti"}.get(c, c if ord(c) < 0x80 else "\\[u%04X]" % ord(c)))
    line = "".join(out)
    return "\\&" + line if line.startswith(".") else line


def page(month, version):
    # argparse wraps its help to the terminal's width: the page's is 80.
    os.environ["COLUMNS"] = "80"
    from .main import parser
    program = parser()
    usage = " ".join(program.format_usage().split())
    assert usage.startswith("usage: "), usage
    blocks = program.format_help().split("\n\n")
    options = [block for block in blocks if block.startswith("options:")]
    lines = [
        ".\\\" Made by the bridge's manual.py from its --help; edit that, not this page.",
        '.TH QUORVEX\\-WRITER\\-BRIDGE 1 "%s" "Quorvex %s" "User Commands"' % (month, version),
        ".nh", ".ad l",
        ".SH NAME",
        "quorvex\\-writer\\-bridge \\- LibreOffice Writer as the word processor of Quorvex",
        ".SH SYNOPSIS",
        roff(usage[len("usage: "):]),
        ".SH DESCRIPTION",
        roff(" ".join(program.description.split())),
        ".PP",
        roff("It runs until it is stopped (Ctrl+C, SIGTERM). qrvex bib --dde and the desktop "
             "program's DDE with Word Processor reach it over the session bus."),
        ".SH OPTIONS",
        ".nf",
    ]
    for block in options:
        lines.extend(roff(line) for line in block.splitlines()[1:])
    lines.extend([".fi", ".SH \"SEE ALSO\"", ".BR qrvex (1),", ".BR quorvex (1)"])
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    os.makedirs(os.path.dirname(os.path.abspath(sys.argv[1])), exist_ok=True)
    with open(sys.argv[1], "w", encoding="ascii") as out:
        out.write(page(sys.argv[2], sys.argv[3]))
