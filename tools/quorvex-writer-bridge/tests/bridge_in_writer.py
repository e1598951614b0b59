"""The bridge alone in a real, headless LibreOffice Writer, driven over the session bus as any
client would drive it: a citation typed at the cursor of the document the user works in, a
bibliography in a new document, and LibreOffice killed in the middle of a conversation, which
must end the conversation there: its later commands are answered as not processed, LibreOffice
is not started again for it, and only a new conversation starts it anew.

Run under dbus-run-session:  bridge_in_writer.py BRIDGE
Exits 77 (skipped) with the reason when this machine cannot run LibreOffice."""

import os
import sys
import time

from writer_session import (BridgeProcess, Work, Writer, fail, kill_office, office_processes,
                            require_writer)

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from quorvex_writer_bridge import names  # noqa: E402


def topic(bus, service, topic_name):
    import dbus
    peer = bus.get_name_owner(names.bus_name(service))
    return dbus.Interface(bus.get_object(peer, names.object_path(service, topic_name)),
                          names.INTERFACE)


def batch(*commands):
    import dbus
    return dbus.Array([(dbus.UInt32(1), dbus.ByteArray(c + b"\0")) for c in commands],
                      signature="(uay)")


def expect(what, got, wanted):
    if got != wanted:
        fail("%s:\n got:    %r\n wanted: %r" % (what, got, wanted))


def main():
    if len(sys.argv) != 2:
        fail("usage: bridge_in_writer.py BRIDGE")
    require_writer()
    import dbus
    work = Work()
    process = BridgeProcess(sys.argv[1], work)
    try:
        process.wait_ready()
        writer = Writer(work.pipe)
        bus = dbus.bus.BusConnection(os.environ["DBUS_SESSION_BUS_ADDRESS"])

        # A citation at the cursor of the document at hand, and the cursor after it.
        document = writer.open("See . More.")
        view = document.getCurrentController().getViewCursor()
        view.gotoStart(False)
        view.goRight(4, False)
        started = time.monotonic()
        word = topic(bus, "WinWord", "System")
        word.Connect()
        word.Execute(dbus.UInt32(1), dbus.ByteArray(b'[Insert "{Q#3}; {Q#7}"]\0'))
        word.Disconnect()
        typed = time.monotonic() - started
        expect("the document cited in", document.getText().getString(), "See {Q#3}; {Q#7}. More.")
        before = document.getText().createTextCursor()
        before.gotoRange(view.getStart(), True)
        expect("the text before the cursor", before.getString(), "See {Q#3}; {Q#7}")
        expect("documents after the citation", len(writer.documents()), 1)
        print("a citation at the cursor in %.0f ms" % (typed * 1000), flush=True)

        # A bibliography in a new document.
        wordperfect = topic(bus, "WordPerfect", "Commands")
        wordperfect.Connect()
        expect("the answers", list(wordperfect.ExecuteBatch(batch(
            b"FileNew()", b"ParagraphHangingIndent()", b"FontBold()", b'Type("Smith")',
            b"FontBold()", b'Type(", 1990, 904(2), ")'))), [names.PROCESSED] * 6)
        made = [d for d in writer.documents() if d != document]
        expect("new documents", len(made), 1)
        expect("the new document", made[0].getText().getString(), "Smith, 1990, 904(2), ")

        # LibreOffice goes: the conversation ends there, and nothing starts LibreOffice for it.
        kill_office(work.pipe)
        rest = batch(b'Type("100-120.")', b"HardReturn()", b"FontItalic()")
        expect("the answers once Writer is gone", list(wordperfect.ExecuteBatch(rest)),
               [names.TERMINATED] * 3)
        expect("the answers later", list(wordperfect.ExecuteBatch(rest)), [names.TERMINATED] * 3)
        try:
            wordperfect.Execute(dbus.UInt32(1), dbus.ByteArray(b'Type("x")\0'))
            fail("a command of the ended conversation was taken")
        except dbus.DBusException as ended:
            expect("the error", ended.get_dbus_name(), names.ERROR_TERMINATED)
        time.sleep(1)
        expect("LibreOffice started again for the ended conversation", office_processes(work.pipe),
               [])

        # A new conversation may start it anew, and types only its own.
        wordperfect.Connect()
        expect("a new conversation", list(wordperfect.ExecuteBatch(batch(
            b"FileNew()", b'Type("again")'))), [names.PROCESSED] * 2)
        writer = Writer(work.pipe)
        texts = sorted(d.getText().getString() for d in writer.documents())
        expect("the documents of the new LibreOffice", texts, ["again"])
        wordperfect.Disconnect()
    finally:
        process.stop()
        kill_office(work.pipe)
        work.remove()
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
