"""The readers of the three macro languages: every command Quorvex sends, its quoting, and the
refusal of everything else."""

import unittest

from quorvex_writer_bridge import dialects
from quorvex_writer_bridge.dialects import NotProcessed, read


def typed(steps):
    """What a list of steps types, with paragraphs as newlines and backspaces applied."""
    out = []
    for step in steps:
        if step[0] == "type":
            out.append(step[1])
        elif step[0] == "paragraph":
            out.append("\n")
        elif step[0] == "backspace":
            out[-1] = out[-1][:-1]
    return "".join(out)


class EveryCommandQuorvexSends(unittest.TestCase):
    CASES = {
        "wordperfect": [
            (b"FileNew()\0", [("new_document",)]),
            (b"FontBold()\0", [("toggle", "bold")]),
            (b"FontUnderline()\0", [("toggle", "underline")]),
            (b"FontItalic()\0", [("toggle", "italic")]),
            (b"FontSuperscript()\0", [("toggle", "superscript")]),
            (b"FontSubscript()\0", [("toggle", "subscript")]),
            (b"ParagraphHangingIndent()\0", [("hanging_indent",)]),
            (b"HardReturn()\0", [("paragraph", "reset")]),
            (b'Type("Smith JA (1990) ")\0', [("type", "Smith JA (1990) ")]),
        ],
        "word": [
            (b'[Print "Please wait. Getting bibliography from Quorvex."]\0',
             [("status", "Please wait. Getting bibliography from Quorvex.")]),
            (b"[FileNew .NewTemplate=0]\0", [("new_document",)]),
            (b"[Bold]\0", [("toggle", "bold")]),
            (b"[Underline]\0", [("toggle", "underline")]),
            (b"[Italic]\0", [("toggle", "italic")]),
            (b"[SuperScript]\0", [("toggle", "superscript")]),
            (b"[SubScript]\0", [("toggle", "subscript")]),
            (b"[HangingIndent]\0", [("hanging_indent",)]),
            (b"[InsertPara]\0", [("paragraph", "keep")]),
            (b'[Insert "Smith JA"]\0', [("type", "Smith JA")]),
            (b'[Print "Quorvex Bibliography complete!"][EditGoTo .Destination="\\StartOfDoc"]\0',
             [("status", "Quorvex Bibliography complete!"), ("go_to_start",)]),
        ],
        "amipro": [
            (b'[StatusBarMsg ("Please wait. Getting bibliography from Quorvex.")]\0',
             [("status", "Please wait. Getting bibliography from Quorvex.")]),
            (b'[Type("[Enter][Enter][Enter]")]\0', [("paragraph", "keep")] * 3),
            (b"[Bold()]\0", [("toggle", "bold")]),
            (b"[Underline()]\0", [("toggle", "underline")]),
            (b"[Italic()]\0", [("toggle", "italic")]),
            (b"[SpecialEffects(Superscript)]\0", [("toggle", "superscript")]),
            (b"[SpecialEffects(Subscript)]\0", [("toggle", "subscript")]),
            (b"[IndentRest()]\0", [("hanging_indent",)]),
            (b'[Type("[Enter]")]\0', [("paragraph", "keep")]),
            (b'[Type("Smith JA")]\0', [("type", "Smith JA")]),
            (b'[StatusBarMsg ("")]\0', [("status", "")]),
        ],
    }

    def test_each_command(self):
        for dialect, cases in self.CASES.items():
            for data, steps in cases:
                with self.subTest(dialect=dialect, data=data):
                    self.assertEqual(read(dialect, data), steps)
                    # The terminating zero is optional.
                    self.assertEqual(read(dialect, data[:-1]), steps)

    def test_quoted_text_types_what_was_quoted(self):
        # `[ref] "x"` as each dialect quotes it.
        run = '[ref] "x"'
        for dialect, data in (
                ("amipro", b'[Type("[[ref] ""[backspace]x""[backspace]")]'),
                ("wordperfect", b'Type("[ref] ""x""")'),
                ("word", b'[Insert "[ref] " + Chr$(34) + "x" + Chr$(34) + ""]')):
            with self.subTest(dialect=dialect):
                self.assertEqual(typed(read(dialect, data)), run)
        self.assertEqual(typed(read("word", b'[Insert "a]b[c"]')), "a]b[c")
        self.assertEqual(typed(read("amipro", b'[Type("a)]b")]')), "a)]b")
        self.assertEqual(typed(read("wordperfect", b'Type("a\\b)")')), "a\\b)")

    def test_windows_1252_text(self):
        self.assertEqual(typed(read("word", b'[Insert "M\xfcller \x80 \x81"]')), "M\u00fcller \u20ac \x81")
        # Line breaks in a field are typed as spaces.
        self.assertEqual(typed(read("wordperfect", b'Type("a\r\nb\tc")')), "a  b\tc")

    def test_names_in_any_case_and_spacing(self):
        self.assertEqual(read("word", b"[ bold ]"), [("toggle", "bold")])
        self.assertEqual(read("wordperfect", b"fontbold ( )"), [("toggle", "bold")])
        self.assertEqual(read("amipro", b"[specialeffects( superscript )]"),
                         [("toggle", "superscript")])


class AnythingElseIsRefused(unittest.TestCase):
    REFUSED = {
        "wordperfect": [b"", b"   ", b"FileOpen(\"/etc/passwd\")", b"MacroPlay(\"x\")",
                        b"FontBold", b"FontBold(1)", b'Type("unterminated)', b'Type("a") junk',
                        b"Type(x)", b"FontBold()\0FontItalic()", b"Shell(\"rm -rf ~\")"],
        "word": [b"", b"Bold", b"[Bold", b"[Bold]]", b"[Shell \"rm -rf ~\"]", b"[FileOpen \"x\"]",
                 b"[ToolsMacro .Name=\"x\", .Run]", b"[FileNew .NewTemplate=1]",
                 b"[EditGoTo .Destination=\"\\EndOfDoc\"]", b"[Insert \"a\" + Chr$(300)]",
                 b"[Insert \"a\" + ]", b"[Insert a$]", b"[Insert \"a\"", b"[Bold][Run]"],
        "amipro": [b"", b"[Bold]", b"[Bold()", b"[Type(\"[Tab]\")]", b"[Type(\"[Enter)]",
                   b"[Type(\"a\"b\")]", b"[SpecialEffects(Shadow)]", b"[Exec(\"x\")]",
                   b"[RunMacro(\"evil.smm\")]", b"[Type(\"a\")]x"],
    }

    def test_refused(self):
        for dialect, cases in self.REFUSED.items():
            for data in cases:
                with self.subTest(dialect=dialect, data=data):
                    with self.assertRaises(NotProcessed):
                        read(dialect, data)

    def test_one_bad_statement_refuses_the_whole_command(self):
        with self.assertRaises(NotProcessed):
            read("word", b'[Bold][Insert "x"][Shell "y"]')

    def test_only_the_known_attributes(self):
        for step in read("word", b"[Bold][Italic][Underline][SuperScript][SubScript]"):
            self.assertIn(step[1], dialects.ATTRIBUTES)


class MangledCommands(unittest.TestCase):
    """Commands come from other programs: whatever bytes arrive, a reader gives steps it knows
    or refuses; it never fails another way."""

    def test_mutations_of_every_command(self):
        import random
        generator = random.Random(15)
        seeds = [(dialect, data) for dialect, cases in EveryCommandQuorvexSends.CASES.items()
                 for data, _ in cases]
        alphabet = b'[]()"+$.=\\ \0\xff\r\nabcEnterbackspaceChr34'
        for _ in range(20000):
            dialect, data = generator.choice(seeds)
            mangled = bytearray(data)
            for _ in range(generator.randint(1, 4)):
                at = generator.randint(0, len(mangled))
                what = generator.randint(0, 2)
                if what == 0:
                    mangled[at:at] = bytes([generator.choice(alphabet)])
                elif what == 1 and at < len(mangled):
                    del mangled[at]
                elif at < len(mangled):
                    mangled[at] = generator.randint(0, 255)
            try:
                steps = read(dialect, bytes(mangled))
            except NotProcessed:
                continue
            for step in steps:
                self.assertIn(step[0], ("new_document", "type", "backspace", "paragraph",
                                        "toggle", "hanging_indent", "status", "go_to_start"))
                if step[0] == "toggle":
                    self.assertIn(step[1], dialects.ATTRIBUTES)


if __name__ == "__main__":
    unittest.main()
