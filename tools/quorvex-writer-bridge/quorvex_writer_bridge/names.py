"""The names of a DDE conversation on the session bus (docs/DdeOverDBus.md): the bus name of a
service, the object path of a topic, the interface and its errors. Quorvex's DDE clients use
the same scheme."""

NAME_PREFIX = "org.quorvex.Dde."
PATH_PREFIX = "/org/quorvex/Dde/"
INTERFACE = "org.quorvex.Dde.Conversation"
ERROR_NOT_PROCESSED = "org.quorvex.Dde.Error.NotProcessed"
ERROR_BUSY = "org.quorvex.Dde.Error.Busy"
# Not processed because the conversation has ended: its Writer went away. Every later command
# of the conversation gets this answer until the client begins a new one.
ERROR_TERMINATED = "org.quorvex.Dde.Error.Terminated"
PROCESSED, NOT_PROCESSED, BUSY, TERMINATED = 0, 1, 2, 3

# The word processors the bridge stands in for: service, topic and macro language.
SERVICES = (("WordPerfect", "Commands", "wordperfect"),
            ("WinWord", "System", "word"),
            ("AmiPro", "RemoteControl", "amipro"))


def encode(name):
    """A DDE name as a bus name element: ASCII letters in lower case, digits (not first), and
    every other byte as _ and two hexadecimal digits."""
    if not name:
        return "_"
    out = []
    for i, byte in enumerate(name.encode("cp1252")):
        c = chr(byte)
        if "A" <= c <= "Z":
            out.append(c.lower())
        elif "a" <= c <= "z" or ("0" <= c <= "9" and i > 0):
            out.append(c)
        else:
            out.append("_%02x" % byte)
    return "".join(out)


def bus_name(service):
    return NAME_PREFIX + encode(service)


def object_path(service, topic):
    return PATH_PREFIX + encode(service) + "/" + encode(topic)
