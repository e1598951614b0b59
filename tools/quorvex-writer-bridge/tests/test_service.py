"""The bridge on the session bus (run under dbus-run-session): conversations, commands and
their answers, batches, refusals, and the end of a conversation, with a document that records
what it is told."""

import json
import os
import queue
import subprocess
import sys
import threading
import unittest

import dbus

from quorvex_writer_bridge import dialects, names, service

HERE = os.path.dirname(os.path.abspath(__file__))


class Bridge:
    """The recording bridge in a process of its own."""

    def __init__(self):
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "recording_bridge.py")],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            env=dict(os.environ, PYTHONPATH=os.path.dirname(HERE)))
        self.lines = queue.Queue()
        self.history = []  # every line read, in order
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(json.loads(line))

    def next(self):
        line = self.lines.get(timeout=10)
        self.history.append(line)
        return line

    def tell(self, line):
        """Writer goes ("gone") or a new one is there ("back"); waits until the bridge knows."""
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        while self.next() != [line]:
            pass

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class ServiceOnTheBus(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bridge = Bridge()
        assert cls.bridge.next() == ["ready"]

    @classmethod
    def tearDownClass(cls):
        cls.bridge.stop()

    def setUp(self):
        self.bus = dbus.bus.BusConnection(os.environ["DBUS_SESSION_BUS_ADDRESS"])

    def tearDown(self):
        self.bus.close()

    def topic(self, service="WinWord", topic="System"):
        peer = self.bus.get_name_owner(names.bus_name(service))
        return dbus.Interface(self.bus.get_object(peer, names.object_path(service, topic)),
                              names.INTERFACE)

    def events(self, until):
        """The bridge's lines up to and including the first for which until() holds."""
        out = []
        while True:
            line = self.bridge.next()
            out.append(line)
            if until(line):
                return out

    def test_the_three_services_are_on_the_bus(self):
        for service, topic, _ in names.SERVICES:
            self.assertTrue(self.bus.name_has_owner(names.bus_name(service)))
        self.assertEqual(names.bus_name("WinWord"), "org.quorvex.Dde.winword")
        self.assertEqual(names.object_path("AmiPro", "RemoteControl"),
                         "/org/quorvex/Dde/amipro/remotecontrol")

    def test_a_conversation(self):
        word = self.topic()
        word.Connect()
        word.Execute(dbus.UInt32(1), dbus.ByteArray(b'[Insert "x"]\0'))
        run = self.events(lambda line: line[1] == "run")[-1]
        self.assertEqual(run[2], [["type", "x"]])
        results = word.ExecuteBatch(dbus.Array(
            [(dbus.UInt32(1), dbus.ByteArray(b"[Bold]\0")),
             (dbus.UInt32(1), dbus.ByteArray(b'[Shell "rm"]\0')),
             (dbus.UInt32(7), dbus.ByteArray(b"[Bold]\0")),
             (dbus.UInt32(1), dbus.ByteArray(b"[InsertPara]\0"))], signature="(uay)"))
        self.assertEqual(list(results), [names.PROCESSED, names.NOT_PROCESSED,
                                         names.NOT_PROCESSED, names.PROCESSED])
        with self.assertRaises(dbus.DBusException) as refused:
            word.Execute(dbus.UInt32(1), dbus.ByteArray(b"[ToolsMacro .Run]\0"))
        self.assertEqual(refused.exception.get_dbus_name(), names.ERROR_NOT_PROCESSED)
        # Only the commands it took reached the document, in order.
        runs = [line[2] for line in self.events(lambda line: line[2] == [["paragraph", "keep"]])
                if line[1] == "run"]
        self.assertEqual(runs, [[["toggle", "bold"]], [["paragraph", "keep"]]])
        word.Disconnect()
        self.assertEqual(self.events(lambda line: line[1] == "close")[-1][1], "close")

    def test_commands_need_a_conversation_and_a_topic(self):
        amipro = self.topic("AmiPro", "RemoteControl")
        with self.assertRaises(dbus.DBusException) as refused:
            amipro.Execute(dbus.UInt32(1), dbus.ByteArray(b"[Bold()]\0"))
        self.assertEqual(refused.exception.get_dbus_name(), names.ERROR_NOT_PROCESSED)
        with self.assertRaises(dbus.DBusException) as unknown:
            self.topic("AmiPro", "System").Connect()
        self.assertIn("Unknown", unknown.exception.get_dbus_name())

    def test_a_client_leaving_the_bus_ends_its_conversation(self):
        other = dbus.bus.BusConnection(os.environ["DBUS_SESSION_BUS_ADDRESS"])
        peer = other.get_name_owner(names.bus_name("WordPerfect"))
        wordperfect = dbus.Interface(
            other.get_object(peer, names.object_path("WordPerfect", "Commands")), names.INTERFACE)
        wordperfect.Connect()
        wordperfect.Execute(dbus.UInt32(1), dbus.ByteArray(b"FileNew()\0"))
        other.close()
        lines = self.events(lambda line: line[1] == "close")
        self.assertEqual(lines[-1][1], "close")

    def test_a_conversation_whose_writer_goes_away_ends_there(self):
        word = self.topic()
        word.Connect()
        batch = dbus.Array([(dbus.UInt32(1), dbus.ByteArray(b"[FileNew .NewTemplate=0]\0")),
                            (dbus.UInt32(1), dbus.ByteArray(b'[Insert ", 904(2), "]\0'))],
                           signature="(uay)")
        self.assertEqual(list(word.ExecuteBatch(batch)), [names.PROCESSED] * 2)
        first = self.events(lambda line: line[1] == "run" and line[2][0][0] == "type")[-1][0]
        since = len(self.bridge.history)
        self.bridge.tell("gone")
        rest = dbus.Array([(dbus.UInt32(1), dbus.ByteArray(b'[Insert "100-120."]\0')),
                           (dbus.UInt32(1), dbus.ByteArray(b"[InsertPara]\0"))],
                          signature="(uay)")
        self.assertEqual(list(word.ExecuteBatch(rest)), [names.TERMINATED] * 2)
        # Writer back, the conversation is over all the same: nothing of it goes on.
        self.bridge.tell("back")
        self.assertEqual(list(word.ExecuteBatch(rest)), [names.TERMINATED] * 2)
        with self.assertRaises(dbus.DBusException) as ended:
            word.Execute(dbus.UInt32(1), dbus.ByteArray(b'[Insert "x"]\0'))
        self.assertEqual(ended.exception.get_dbus_name(), names.ERROR_TERMINATED)
        # A new conversation starts afresh, in a document of its own.
        word.Connect()
        word.Execute(dbus.UInt32(1), dbus.ByteArray(b'[Insert "y"]\0'))
        lines = self.events(lambda line: line[1] == "run")
        self.assertEqual(lines[-1][2], [["type", "y"]])
        self.assertNotEqual(lines[-1][0], first)
        # The first document heard of one step it could not take, and of nothing after it.
        failed = [line for line in self.bridge.history[since:]
                  if line[0] == first and line[1] in ("run", "gone")]
        self.assertEqual(failed, [[first, "gone", [["type", "100-120."]]]])
        word.Disconnect()

    def test_a_second_bridge_is_refused(self):
        second = subprocess.run([sys.executable, os.path.join(HERE, "recording_bridge.py")],
                                capture_output=True, text=True, timeout=20,
                                env=dict(os.environ, PYTHONPATH=os.path.dirname(HERE)))
        self.assertEqual(second.returncode, 1)
        self.assertIn("already on the session bus", second.stderr)


class AnswersOfABatch(unittest.TestCase):
    """A batch is carried out together; each command is answered for itself."""

    class Document:
        def __init__(self, fails_at):
            self.fails_at = fails_at
            self.batches = []
            self.closed = False

        def run(self, batch, keep=False):
            self.batches.append(batch)
            if self.fails_at is not None:
                raise dialects.Ended("Writer went away", self.fails_at)

        def idle(self):
            pass

        def close(self):
            self.closed = True

    def answers(self, commands, fails_at=None):
        bridge = service.Bridge.__new__(service.Bridge)
        bridge.users = {":1.5": os.getuid()}
        bridge.log = lambda text: None
        bridge.schedule = lambda ms, function: None
        bridge.idle_pending = bridge.busy = False
        topic = type("Topic", (), {"__dbus_object_path__": "/w", "service": "WinWord"})()
        document = self.Document(fails_at)
        conversation = service.Conversation("word", document)
        bridge.conversations = {(":1.5", "/w"): conversation}
        answers = bridge.execute_batch(":1.5", topic, [(f, c + b"\0") for f, c in commands])
        return answers, document, conversation

    def test_each_command_is_answered_for_itself(self):
        P, NP, T = names.PROCESSED, names.NOT_PROCESSED, names.TERMINATED
        commands = [(1, b'[Insert "a"]'), (1, b"[Shell]"), (1, b"[Bold]"), (7, b"[Bold]"),
                    (1, b'[Insert "b"]'), (1, b"[Shell]"), (1, b"[InsertPara]")]
        for fails_at, wanted in ((None, [P, NP, P, NP, P, NP, P]),
                                 # The document fails at the third command it was given:
                                 # that one and everything after it is not carried out.
                                 (2, [P, NP, P, NP, T, T, T]),
                                 (0, [T] * 7)):
            with self.subTest(fails_at=fails_at):
                answers, document, conversation = self.answers(commands, fails_at)
                self.assertEqual(answers, wanted)
                # One batch of the commands taken, in order.
                self.assertEqual(document.batches, [[[("type", "a")], [("toggle", "bold")],
                                                     [("type", "b")], [("paragraph", "keep")]]])
                self.assertEqual(conversation.ended, fails_at is not None)
                self.assertEqual(document.closed, fails_at is not None)


class OnlyTheUsersOwnConnections(unittest.TestCase):
    def test_another_user_is_refused(self):
        class OtherUsersBus:
            def get_unix_user(self, sender):
                return os.getuid() + 1

        bridge = service.Bridge.__new__(service.Bridge)
        bridge.users = {}
        bridge.bus = OtherUsersBus()
        with self.assertRaises(service.AccessDenied):
            bridge._check(":1.7")


if __name__ == "__main__":
    unittest.main()
