"""quorvex-writer-bridge [--headless] [--pipe NAME] [--soffice PROGRAM] [--profile DIR]
                      [--step-by-step] [--quiet]

Serves WordPerfect, Word and Ami Pro on the session bus for Quorvex's DDE link and types what
Quorvex sends into LibreOffice Writer. Runs until it is stopped (Ctrl+C, SIGTERM)."""

import argparse
import os
import signal
import sys


def parser():
    """The command line, which --help and the manual page describe."""
    parser = argparse.ArgumentParser(
        prog="quorvex-writer-bridge",
        description="LibreOffice Writer as the word processor of Quorvex's \"DDE with Word "
                    "Processor\": serves WordPerfect, Word and Ami Pro on the session bus and "
                    "types the bibliographies Quorvex sends into Writer documents.")
    parser.add_argument("--pipe", default="quorvex-writer-%d" % os.getuid(),
                        help="the UNO pipe on which Writer listens (started with this pipe "
                             "when none answers); default quorvex-writer-UID, UID being your "
                             "user id")
    parser.add_argument("--soffice", default="soffice",
                        help="the LibreOffice program to start (default %(default)s)")
    parser.add_argument("--headless", action="store_true",
                        help="start LibreOffice without a window (for scripts and tests)")
    parser.add_argument("--profile", metavar="DIR",
                        help="the LibreOffice user profile folder of a LibreOffice it starts")
    parser.add_argument("--step-by-step", action="store_true",
                        help="type from the bridge's own process, one call to Writer for each "
                             "piece, as where Writer cannot run the bridge's typist itself "
                             "(much slower; the documents are the same)")
    parser.add_argument("--quiet", action="store_true", help="print nothing but errors")
    return parser


def parse(argv):
    return parser().parse_args(argv)


def main(argv=None):
    args = parse(sys.argv[1:] if argv is None else argv)

    def log(text):
        if not args.quiet:
            print("quorvex-writer-bridge: " + text, file=sys.stderr, flush=True)

    try:
        import dbus
        import dbus.mainloop.glib
        from gi.repository import GLib
    except ImportError as missing:
        print("quorvex-writer-bridge: %s (Debian packages python3-dbus and python3-gi)" % missing,
              file=sys.stderr)
        return 1
    try:
        import uno  # noqa: F401  (LibreOffice's Python bridge)
    except ImportError:
        print("quorvex-writer-bridge: LibreOffice's Python bridge is missing (Debian package "
              "python3-uno); run the bridge with the python3 that has it", file=sys.stderr)
        return 1

    from . import service, writer

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    try:
        bus = dbus.SessionBus()
    except dbus.DBusException as error:
        print("quorvex-writer-bridge: no session bus: %s" % error, file=sys.stderr)
        return 1
    office = writer.Office(args.pipe, args.soffice, args.headless, args.profile, log,
                           in_writer=not args.step_by_step)
    loop = GLib.MainLoop()

    def schedule(ms, function):
        GLib.timeout_add(ms, lambda: function() and False)

    try:
        bridge = service.Bridge(bus, lambda: writer.WriterDocument(office), schedule, log)
    except (RuntimeError, dbus.DBusException) as error:
        print("quorvex-writer-bridge: %s" % error, file=sys.stderr)
        return 1
    for number in (signal.SIGINT, signal.SIGTERM):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, number, lambda: loop.quit() or False)
    # Attach to Writer (or start it) now, so the first bibliography does not wait for it.
    try:
        office.desktop()
        log("Writer is ready on the pipe %s" % args.pipe)
    except Exception as error:  # it is tried again at the first conversation
        log("Writer is not ready yet: %s" % error)
    log("serving %s on the session bus" % ", ".join(s for s, _, _ in service.names.SERVICES))
    print("ready", flush=True)
    loop.run()
    for conversation in list(bridge.conversations.values()):
        conversation.close()
    office.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
