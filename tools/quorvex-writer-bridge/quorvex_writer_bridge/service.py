"""The bridge on the session bus: one object per word processor's topic, a conversation per
client, and the commands of each conversation handed to its Writer document.

A conversation lives and dies with its document: when Writer goes away in the middle of one (or
the user closes its document), the conversation ends there, and every later command of it is
answered as not processed (TERMINATED) until the client begins a new conversation. Nothing of a
conversation is ever carried over to another document or another Writer, which would leave a
bibliography there that begins halfway and looks whole.

Only connections of the bridge's own user are served: the session bus is the user's own, and
the bridge checks every new caller's user all the same before it takes a conversation."""

import os

import dbus
import dbus.service

from . import dialects, names


class NotProcessedError(dbus.DBusException):
    _dbus_error_name = names.ERROR_NOT_PROCESSED


class TerminatedError(dbus.DBusException):
    _dbus_error_name = names.ERROR_TERMINATED


class AccessDenied(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.DBus.Error.AccessDenied"


class Conversation:
    def __init__(self, dialect, document):
        self.dialect = dialect
        self.document = document
        self.ended = False

    def close(self):
        try:
            self.document.close()
        except Exception:  # a document whose Writer is gone has nothing left to tidy
            pass


class Topic(dbus.service.Object):
    """The object of one service's topic."""

    def __init__(self, bridge, service, topic, dialect):
        self.bridge = bridge
        self.service = service
        self.dialect = dialect
        super().__init__(bridge.bus, names.object_path(service, topic))

    @dbus.service.method(names.INTERFACE, in_signature="", out_signature="",
                         sender_keyword="sender")
    def Connect(self, sender=None):
        self.bridge.connect(sender, self)

    @dbus.service.method(names.INTERFACE, in_signature="uay", out_signature="",
                         sender_keyword="sender", byte_arrays=True)
    def Execute(self, data_format, data, sender=None):
        result = self.bridge.execute(sender, self, data_format, bytes(data))
        if result == names.TERMINATED:
            raise TerminatedError("Writer has gone; the conversation has ended")
        if result != names.PROCESSED:
            raise NotProcessedError("the command was not carried out")

    @dbus.service.method(names.INTERFACE, in_signature="a(uay)", out_signature="au",
                         sender_keyword="sender", byte_arrays=True)
    def ExecuteBatch(self, commands, sender=None):
        return dbus.Array([dbus.UInt32(result) for result in self.bridge.execute_batch(
            sender, self, [(f, bytes(d)) for f, d in commands])], signature="u")

    @dbus.service.method(names.INTERFACE, in_signature="", out_signature="",
                         sender_keyword="sender")
    def Disconnect(self, sender=None):
        self.bridge.disconnect(sender, self)


class Bridge:
    """Owns the services' bus names and the conversations.

    `make_document` gives the document object of a new conversation; it has run(batch, keep)
    (a list of the steps of each command; keep: a command answered on its own), idle() and
    close(). `schedule(ms, function)` calls function once after ms milliseconds (the main
    loop's timer)."""

    CF_TEXT = 1

    def __init__(self, bus, make_document, schedule, log=None, services=names.SERVICES):
        self.bus = bus
        self.make_document = make_document
        self.schedule = schedule
        self.log = log or (lambda text: None)
        self.conversations = {}
        self.users = {}
        self.topics = []
        self.owned = []
        self.idle_pending = False
        self.busy = False
        for service, topic, dialect in services:
            self.topics.append(Topic(self, service, topic, dialect))
        for service, topic, dialect in services:
            name = names.bus_name(service)
            reply = bus.request_name(name, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
            if reply not in (dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER,
                             dbus.bus.REQUEST_NAME_REPLY_ALREADY_OWNER):
                raise RuntimeError("%s is already on the session bus (%s): another bridge, "
                                   "or another program serving %s" % (service, name, service))
            self.owned.append(name)
        bus.add_signal_receiver(self._owner_changed, "NameOwnerChanged",
                                "org.freedesktop.DBus", "org.freedesktop.DBus",
                                "/org/freedesktop/DBus")

    def _check(self, sender):
        user = self.users.get(sender)
        if user is None:
            user = int(self.bus.get_unix_user(sender))
            self.users[sender] = user
        if user != os.getuid():
            raise AccessDenied("this bridge serves its own user only")

    def connect(self, sender, topic):
        self._check(sender)
        key = (sender, topic.__dbus_object_path__)
        old = self.conversations.pop(key, None)
        if old is not None:
            old.close()
        self.conversations[key] = Conversation(topic.dialect, self.make_document())
        self.log("%s: conversation with %s" % (topic.service, sender))

    def execute(self, sender, topic, data_format, data):
        # The client waits for this answer: what a paragraph holds may wait for its end.
        return self.execute_batch(sender, topic, [(data_format, data)], keep=True)[0]

    def execute_batch(self, sender, topic, commands, keep=False):
        """The answers to a batch of commands, (format, data) each, in order. The commands it
        takes are carried out together, and the batch is answered once they are in the
        document (with `keep`, as the document's run allows); a command it refuses leaves the
        others as they are."""
        self._check(sender)
        conversation = self.conversations.get((sender, topic.__dbus_object_path__))
        if conversation is None:
            return [names.NOT_PROCESSED] * len(commands)
        if conversation.ended:
            return [names.TERMINATED] * len(commands)
        results = [names.NOT_PROCESSED] * len(commands)
        taken, batch = [], []
        for number, (data_format, data) in enumerate(commands):
            if data_format != self.CF_TEXT:
                continue
            try:
                batch.append(dialects.read(conversation.dialect, data))
                taken.append(number)
            except dialects.NotProcessed as refused:
                self.log("%s: refused %r (%s)" % (topic.service, data[:80], refused))
        try:
            if batch:
                conversation.document.run(batch, keep)
        except Exception as failed:  # dialects.Ended, or anything else the document met
            done = min(getattr(failed, "done", 0), len(taken) - 1)
            conversation.ended = True
            conversation.close()
            self.log("%s: conversation with %s ended: %s" % (topic.service, sender, failed))
            # The command that met the end, and everything after it, was not carried out.
            for number in taken[:done]:
                results[number] = names.PROCESSED
            results[taken[done]:] = [names.TERMINATED] * (len(commands) - taken[done])
            return results
        for number in taken:
            results[number] = names.PROCESSED
        self._soon_idle()
        return results

    def disconnect(self, sender, topic):
        conversation = self.conversations.pop((sender, topic.__dbus_object_path__), None)
        if conversation is not None:
            if not conversation.ended:
                conversation.close()
            self.log("%s: conversation with %s ended" % (topic.service, sender))

    def _owner_changed(self, name, old, new):
        if new or not name.startswith(":"):
            return
        self.users.pop(name, None)
        for key in [k for k in self.conversations if k[0] == name]:
            conversation = self.conversations.pop(key)
            if not conversation.ended:
                conversation.close()
            self.log("conversation with %s ended: it left the bus" % name)

    def _soon_idle(self):
        self.busy = True
        if self.idle_pending:
            return
        self.idle_pending = True
        self.schedule(150, self._idle_check)

    def _idle_check(self):
        if self.busy:
            self.busy = False
            self.schedule(150, self._idle_check)
            return
        self.idle_pending = False
        for conversation in self.conversations.values():
            if not conversation.ended:
                conversation.document.idle()
