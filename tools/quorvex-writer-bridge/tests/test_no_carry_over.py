"""A conversation lives and dies with its document and its LibreOffice: after either fails it,
nothing of the conversation is carried out anywhere else, while a new conversation starts
LibreOffice anew. Over the LibreOffice of fake_writer."""

import unittest

from quorvex_writer_bridge import dialects, writer
from quorvex_writer_bridge.dialects import Ended

from tests.fake_writer import FakeLibreOffice, FakeOffice


def steps(*commands):
    """A batch of Word commands, read."""
    return [dialects.read("word", command) for command in commands]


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

    def test_a_batch_cut_short_says_how_many_of_its_commands_are_in_the_document(self):
        document = self.libreoffice.open("x")
        document.inserts_left = 1
        conversation = self.conversation()
        with self.assertRaises(Ended) as ended:
            conversation.run(steps(b'[Insert "a"]', b"[Bold]", b'[Insert "b"]', b"[InsertPara]"))
        # "a" and the switch to bold were carried out; "b" was not, nor anything after it.
        self.assertEqual(ended.exception.done, 2)
        self.assertEqual(document.content, "xa")
        with self.assertRaises(Ended) as again:
            conversation.run(steps(b"[Bold]"))
        self.assertEqual(again.exception.done, 0)

    def test_a_paragraph_the_conversation_began_goes_in_whole_before_its_end_is_answered(self):
        document = self.libreoffice.open("See . More.")
        document.view.start = document.view.end = 4
        conversation = self.conversation()

        def answered(command):
            conversation.run(steps(command), keep=True)
            return document.content

        # At the user's cursor, text goes in before it is answered (a Cite ends there).
        self.assertEqual(answered(b'[Insert "{Q#3}"]'), "See {Q#3}. More.")
        self.assertEqual(answered(b"[InsertPara]"), "See {Q#3}\n. More.")
        # In a paragraph of its own it waits for the end of the paragraph...
        for command in (b"[HangingIndent]", b'[Insert "Smith, "]', b"[Bold]", b'[Insert "1990"]'):
            self.assertEqual(answered(command), "See {Q#3}\n. More.")
        # ...and is in the document before the end is answered.
        self.assertEqual(answered(b"[InsertPara]"), "See {Q#3}\nSmith, 1990\n. More.")
        # A batch is in the document whole when it is answered.
        conversation.run(steps(b'[Insert "Jones"]', b"[Bold]"))
        self.assertEqual(document.content, "See {Q#3}\nSmith, 1990\nJones. More.")
        # A pause lets what waits go in.
        answered(b'[Insert ", 1988"]')
        conversation.idle()
        self.assertEqual(document.content, "See {Q#3}\nSmith, 1990\nJones, 1988. More.")

    def test_the_end_of_a_paragraph_that_cannot_go_in_is_not_carried_out(self):
        document = self.libreoffice.open("")
        conversation = self.conversation()
        conversation.run(steps(b"[InsertPara]"), keep=True)
        conversation.run(steps(b'[Insert "Smith, 1990"]'), keep=True)
        document.inserts_left = 0
        with self.assertRaises(Ended) as ended:
            conversation.run(steps(b"[InsertPara]"), keep=True)
        self.assertEqual(ended.exception.done, 0)
        self.assertEqual(document.content, "\n")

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
