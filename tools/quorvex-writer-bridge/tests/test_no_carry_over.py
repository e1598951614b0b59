"""A conversation lives and dies with its document and its LibreOffice: after either fails it,
nothing of the conversation is carried out anywhere else, while a new conversation starts
LibreOffice anew. Over the LibreOffice of fake_writer."""

import unittest

from quorvex_writer_bridge import dialects, writer
from quorvex_writer_bridge.dialects import Ended

from tests.fake_writer import FakeLibreOffice, FakeOffice


def steps(*commands):
    out = []
    for command in commands:
        out.extend(dialects.read("word", command))
    return out


class NoCarryOver(unittest.TestCase):
    def setUp(self):
        self.libreoffice = FakeLibreOffice()
        self.office = FakeOffice(self.libreoffice)

    def conversation(self):
        return writer.WriterDocument(self.office)

    def test_a_conversation_ends_with_its_libreoffice_and_a_new_one_starts_it_anew(self):
        first = self.conversation()
        first.run(steps(b"[FileNew .NewTemplate=0]", b'[Insert "Smith, 1990, 904(2), "]'))
        document = self.libreoffice.documents[0]
        self.libreoffice.kill()
        with self.assertRaises(Ended):
            first.run(steps(b'[Insert "100-120."]'))
        # A new conversation may start LibreOffice again...
        second = self.conversation()
        second.run(steps(b"[FileNew .NewTemplate=0]", b'[Insert "Jones"]'))
        self.assertEqual(self.libreoffice.starts, 2)
        self.assertEqual([d.content for d in self.libreoffice.documents], ["Jones"])
        # ...but the first one never goes on there, neither in its document nor in another.
        for command in (b'[Insert "100-120."]', b"[InsertPara]", b"[FileNew .NewTemplate=0]",
                        b'[Print "Quorvex Bibliography complete!"]'):
            with self.assertRaises(Ended):
                first.run(steps(command))
        self.assertEqual([d.content for d in self.libreoffice.documents], ["Jones"])
        self.assertEqual(document.content, "Smith, 1990, 904(2), ")
        first.close()

    def test_a_document_the_user_closed_ends_the_conversation(self):
        other = self.libreoffice.open("the user's other document")
        conversation = self.conversation()
        conversation.run(steps(b"[FileNew .NewTemplate=0]", b'[Insert "a"]'))
        self.libreoffice.documents[-1].closed = True
        self.libreoffice.current = other
        with self.assertRaises(Ended):
            conversation.run(steps(b'[Insert "b"]'))
        with self.assertRaises(Ended):
            conversation.run(steps(b'[Insert "c"]'))
        self.assertEqual(other.content, "the user's other document")
        self.assertEqual(len(self.libreoffice.documents), 2)

    def test_a_document_lost_between_commands_is_not_replaced(self):
        conversation = self.conversation()
        conversation.run(steps(b"[FileNew .NewTemplate=0]", b'[Insert "a"]'))
        self.libreoffice.documents[-1].closed = True
        conversation.idle()  # finds it gone while nothing is sent
        self.libreoffice.open("another")
        with self.assertRaises(Ended):
            conversation.run(steps(b'[Insert "b"]'))
        self.assertEqual([d.content for d in self.libreoffice.documents], ["a", "another"])

    def test_a_conversation_types_at_the_cursor_of_the_current_document(self):
        document = self.libreoffice.open("See . More.")
        document.view.start = document.view.end = 4
        conversation = self.conversation()
        conversation.run(steps(b'[Insert "{Q#3}; {Q#7}"]'))
        conversation.close()
        self.assertEqual(document.content, "See {Q#3}; {Q#7}. More.")
        # The user's cursor goes on after what was typed.
        self.assertEqual(document.view.end, len("See {Q#3}; {Q#7}"))
        self.assertEqual(len(self.libreoffice.documents), 1)


if __name__ == "__main__":
    unittest.main()
