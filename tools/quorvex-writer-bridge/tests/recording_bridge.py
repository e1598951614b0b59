"""The bridge's service with a document that writes down what it is told, one JSON line a
call on standard output, instead of typing into Writer. A line "gone" on standard input makes
Writer go away (every document's next step fails), "back" brings a new one."""

import json
import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

from quorvex_writer_bridge import dialects, service


class RecordingDocument:
    count = 0
    writer_gone = False

    def __init__(self):
        RecordingDocument.count += 1
        self.number = RecordingDocument.count

    def _say(self, *what):
        print(json.dumps([self.number] + list(what)), flush=True)

    def run(self, batch, keep=False):
        # One line for each command, as if each came alone.
        for done, steps in enumerate(batch):
            if RecordingDocument.writer_gone:
                self._say("gone", steps)
                raise dialects.Ended("Writer went away", done)
            self._say("run", steps)

    def idle(self):
        self._say("idle")

    def close(self):
        self._say("close")


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    loop = GLib.MainLoop()

    def schedule(ms, function):
        GLib.timeout_add(ms, lambda: function() and False)

    try:
        service.Bridge(bus, RecordingDocument, schedule)
    except RuntimeError as error:
        print(error, file=sys.stderr)
        return 1
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, lambda: loop.quit() or False)

    def control(source, condition):
        line = sys.stdin.readline().strip()
        if line in ("gone", "back"):
            RecordingDocument.writer_gone = line == "gone"
            print(json.dumps([line]), flush=True)
        return bool(line)
    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, control)
    print(json.dumps(["ready"]), flush=True)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
