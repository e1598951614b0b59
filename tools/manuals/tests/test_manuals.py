"""The manual pages and the shell completion, checked against what the programs themselves say.

The pages are rendered by groff (as man shows them) and must hold, word for word, every text
`qrvex --help`, `qrvex COMMAND --help` and `quorvex --help` print; the bash completion is run in
bash on a folder of sample files. The programs and the made files are named by the environment:
QRVEX, QUORVEX (absent without the desktop program), BRIDGE (the Writer bridge's launcher) and
MANUALS (the folder the pages and the completion were written to).
"""

import os
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest

QRVEX = os.environ["QRVEX"]
QUORVEX = os.environ.get("QUORVEX", "")
BRIDGE = os.environ["BRIDGE"]
MANUALS = os.environ["MANUALS"]
COMPLETION = os.path.join(MANUALS, "bash-completion", "qrvex")


def squeeze(text):
    return " ".join(text.split())


def output(*args):
    return subprocess.run(args, capture_output=True, text=True, check=True).stdout


def render(page):
    """The page as a terminal of 80 columns shows it, without fonts; groff's warnings fail."""
    result = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-P-cbou", page],
                            capture_output=True, text=True,
                            env=dict(os.environ, LC_ALL="C.UTF-8"))
    if result.returncode != 0 or result.stderr:
        raise AssertionError("groff on %s: %s" % (page, result.stderr))
    return result.stdout


def overview_parts(text):
    """The usage lines and the paragraphs of an overview (up to its list of commands)."""
    head = text.split("\nCommands:\n", 1)[0]
    blocks = [block for block in head.split("\n\n") if block.strip()]
    usage = blocks[1]
    assert usage.startswith("Usage: "), usage
    lines = [line.strip() for line in usage[len("Usage: "):].splitlines()]
    return blocks[0], lines, blocks[2:]


def commands():
    """The commands `qrvex --help` lists, two-word ones whole."""
    listing = output(QRVEX, "--help").split("\nCommands:\n", 1)[1]
    names = []
    for line in listing.splitlines():
        if line.startswith("  ") and not line.startswith("    "):
            names.append(re.split(r" {2,}", line.strip())[0])
    return names


def command_help(name):
    return output(QRVEX, *name.split(), "--help")


def exit_statuses(text):
    """The "Exit status: 0 a, 1 b, 2 c." sentence of an overview as [(0, a), ...]."""
    sentence = squeeze(text.split("Exit status:", 1)[1].split("\n\n", 1)[0]).rstrip(".")
    parts = re.split(r"(?:^|, )(\d+) ", sentence)
    return list(zip(parts[1::2], parts[2::2]))


def section(rendered, title):
    match = re.search(r"^%s\n(.*?)(?=^\S|\Z)" % re.escape(title), rendered, re.S | re.M)
    return match.group(1) if match else ""


class Pages(unittest.TestCase):
    def assertHolds(self, page, text, what):
        needle = squeeze(text)
        if needle in page:
            return
        # Say where they part: the longest start of the text the page holds.
        words = needle.split(" ")
        held = 0
        while held < len(words) and " ".join(words[:held + 1]) in page:
            held += 1
        self.fail("%s: the page parts from the help after %r, at %r" %
                  (what, " ".join(words[max(0, held - 8):held]), " ".join(words[held:held + 8])))

    def check_overview(self, page_file, help_text):
        rendered = render(page_file)
        page = squeeze(rendered)
        name_line, usage, paragraphs = overview_parts(help_text)
        name, description = name_line.split(" - ", 1)
        self.assertIn(squeeze("NAME %s - %s" % (name, description)), page)
        synopsis = section(rendered, "SYNOPSIS")
        for line in usage:
            self.assertIn(line, synopsis)
        for paragraph in paragraphs:
            self.assertHolds(squeeze(section(rendered, "DESCRIPTION")), paragraph, "overview")
        statuses = squeeze(section(rendered, "EXIT STATUS"))
        expected = exit_statuses(help_text)
        self.assertGreaterEqual(len(expected), 2)
        self.assertEqual(statuses, " ".join("%s %s" % each for each in expected))
        return page

    def test_qrvex_page_holds_the_overview_and_every_commands_help(self):
        page_file = os.path.join(MANUALS, "man1", "qrvex.1")
        page = self.check_overview(page_file, output(QRVEX, "--help"))
        names = commands()
        self.assertIn("style show", names)
        for name in names:
            text = command_help(name)
            self.assertTrue(text.startswith("Usage: qrvex " + name), text)
            self.assertHolds(page, text[len("Usage: "):], "qrvex " + name)
        # Every file the FILES section names by its placeholder is one the commands use.
        files = squeeze(section(render(page_file), "FILES"))
        for placeholder in ("DB", "CFG"):
            self.assertIn(placeholder, files)

    @unittest.skipUnless(QUORVEX, "no desktop program in this build")
    def test_quorvex_page_holds_its_help(self):
        page_file = os.path.join(MANUALS, "man1", "quorvex.1")
        self.check_overview(page_file, output(QUORVEX, "--help"))

    def test_bridge_page_holds_its_help(self):
        help_text = output(BRIDGE, "--help")
        page = squeeze(render(os.path.join(MANUALS, "man1", "quorvex-writer-bridge.1")))
        usage, description, options = help_text.split("\n\n")[:3]
        self.assertHolds(page, usage[len("usage: "):], "usage")
        self.assertHolds(page, description, "description")
        self.assertTrue(options.startswith("options:"), options)
        self.assertHolds(page, options[len("options:"):], "options")

    def test_the_compressed_pages_are_the_pages(self):
        for page in ("qrvex", "quorvex", "quorvex-writer-bridge"):
            plain = os.path.join(MANUALS, "man1", page + ".1")
            with open(plain, "rb") as made:
                self.assertEqual(subprocess.run(["gzip", "-dc", plain + ".gz"], capture_output=True,
                                                check=True).stdout, made.read())


def complete(words, folder):
    """What the bash completion offers for the last of `words` (typed in `folder`)."""
    script = "\n".join([
        "source %s" % shlex.quote(COMPLETION),
        "COMP_WORDS=(%s)" % " ".join(shlex.quote(word) for word in words),
        "COMP_CWORD=%d" % (len(words) - 1),
        "_qrvex",
        'printf "%s\\n" "${COMPREPLY[@]}"',
    ])
    result = subprocess.run(["bash", "--norc", "--noprofile", "-c", script], cwd=folder,
                            capture_output=True, text=True)
    if result.returncode != 0:
        raise AssertionError("bash: %s" % result.stderr)
    return sorted(set(line for line in result.stdout.splitlines() if line))


NUMBERS_1_30 = sorted(str(n) for n in range(1, 31))


class BashCompletion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="qrvex-completion-")
        for name in ("papers.Qrv", "OLD.QRV", "papers.Qrk", "qrvex.cfg", "notes.txt", "apa.csl"):
            open(os.path.join(cls.folder, name), "w").close()
        os.mkdir(os.path.join(cls.folder, "sub"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_words_arguments_and_values(self):
        databases = ["OLD.QRV", "papers.Qrv", "sub"]
        configurations = ["qrvex.cfg", "sub"]
        every_file = sorted(os.listdir(self.folder))
        cases = [
            (["qrvex", "st"], ["style"]),
            (["qrvex", "style", ""], ["import", "set", "show"]),
            (["qrvex", "config", "s"], ["set", "show"]),
            (["qrvex", "help", "re"], ["repair", "replace"]),
            (["qrvex", "-"], ["--help", "--version"]),
            (["qrvex", "show", ""], databases),
            (["qrvex", "show", "pa"], ["papers.Qrv"]),
            (["qrvex", "show", "papers.Qrv", ""], []),  # a reference number
            (["qrvex", "init", ""], ["sub"]),
            (["qrvex", "style", "show", ""], configurations),
            (["qrvex", "style", "show", "qrvex.cfg", ""], NUMBERS_1_30),
            (["qrvex", "style", "import", "qrvex.cfg", "3", ""], ["apa.csl", "sub"]),
            (["qrvex", "combine", ""], ["and", "butnot", "or"]),
            (["qrvex", "combine", "or", ""], every_file),
            (["qrvex", "bib", "papers.Qrv", "--style", ""], NUMBERS_1_30),
            (["qrvex", "bib", "papers.Qrv", "--layout", ""], ["1", "2", "3", "4", "5"]),
            (["qrvex", "bib", "papers.Qrv", "--wp-type", "w"], ["word", "wordperfect"]),
            (["qrvex", "bib", "papers.Qrv", "--config", ""], configurations),
            (["qrvex", "bib", "papers.Qrv", "--text", "n"], ["notes.txt"]),
            (["qrvex", "bib", "--config", "qrvex.cfg", ""], databases),
            # --style=3 comes as three words; it is one option with its value.
            (["qrvex", "bib", "--style", "=", "3", ""], databases),
            (["qrvex", "bib", "--style", "="], []),
            (["qrvex", "export", "papers.Qrv", "out.ris", "--format", ""],
             ["bibtex", "csl-json", "medline", "ris"]),
            (["qrvex", "list", "papers.Qrv", "--order", "a"], ["author"]),
            (["qrvex", "show", "--", "-"], []),
            (["qrvex", "nosuch", ""], []),
        ]
        for words, expected in cases:
            with self.subTest(words=words):
                self.assertEqual(complete(words, self.folder), expected)

    def test_every_command_and_its_options_follow_qrvex_help(self):
        names = commands()
        # Options every command takes may be told once, in the overview.
        overview = set(re.findall(r"(?<![\w-])--[a-z][a-z0-9-]*", output(QRVEX, "--help")))
        first_words = sorted(set(name.split()[0] for name in names) | {"help"})
        self.assertEqual(complete(["qrvex", ""], self.folder), first_words)
        for name in names:
            with self.subTest(command=name):
                text = command_help(name)
                documented = set(re.findall(r"(?<![\w-])--[a-z][a-z0-9-]*", text)) | overview
                offered = complete(["qrvex", *name.split(), "--"], self.folder)
                self.assertIn("--help", offered)
                # What is offered is documented, and what the usage shows is offered.
                self.assertLessEqual(set(offered), documented)
                usage = text.split("\n\n", 1)[0]
                self.assertLessEqual(set(re.findall(r"(?<![\w-])--[a-z][a-z0-9-]*", usage)),
                                     set(offered))


class ZshCompletion(unittest.TestCase):
    @unittest.skipUnless(shutil.which("zsh"), "no zsh here")
    def test_the_function_parses(self):
        result = subprocess.run(["zsh", "-n", os.path.join(MANUALS, "zsh", "_qrvex")],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
