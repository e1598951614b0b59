"""LibreOffice, or the bridge, killed at a random moment of a 1,000-reference bibliography that
qrvex bib --dde types into Writer, again and again. No run may end with exit status 0 once the
kill has cut it short, nor leave a document that looks whole:

- qrvex ends with status 1, still writes its text file whole, and says how many references
  reached the word processor;
- a LibreOffice killed is not started again for the broken conversation (nothing of it goes on
  in a new document of a new LibreOffice); the next run starts it anew;
- with the bridge killed, the document in Writer holds at least the references qrvex says
  reached it, each exactly as the text file has it, and is drawn again.

Run under dbus-run-session:
  kill_runs.py QRVEX BRIDGE --kill writer|bridge [--kills N] [--dialects word,amipro] [--seed S]
Exits 77 (skipped) with the reason when this machine cannot run LibreOffice."""

import argparse
import os
import random
import re
import subprocess
import time

from writer_session import (BridgeProcess, Work, Writer, citations, fail, kill_office,
                            office_processes, require_writer, run)

REFERENCES = 1000


def library(qrvex, work):
    """A database of 1,000 journal articles (quotes, brackets, accents, long titles) and the
    number file that names them all."""
    lib = work.file("lib")
    run([qrvex, "init", lib])
    db, config = os.path.join(lib, "big.Qrv"), os.path.join(lib, "qrvex.cfg")
    run([qrvex, "create", db])
    records = []
    for i in range(1, REFERENCES + 1):
        records.append("TY  - JOUR\nAU  - Smith%d, John A.\nAU  - M\u00fcller, Karl\n"
                       "TI  - A study of \"things\" [number %d] in cells, genes and the long "
                       "titles that some journals print\nJO  - Journal of Things\nVL  - %d\n"
                       "IS  - 2\nSP  - 100\nEP  - 120\nPY  - %d\nER  - \n"
                       % (i, i, i, 1950 + i % 70))
    ris = work.file("big.ris")
    with open(ris, "w", encoding="utf-8") as f:
        f.write("\n".join(records))
    run([qrvex, "import", db, ris, "--format", "ris"])
    numbers = work.file("all.txt")
    with open(numbers, "w") as f:
        f.write("".join("%d\n" % n for n in range(1, REFERENCES + 1)))
    return db, config, numbers


def bib(qrvex, db, config, numbers, dialect, text_file):
    # Style 5 (APA) has italics; the bibliography goes to a new document.
    return subprocess.Popen([qrvex, "bib", db, "--config", config, "--style", "5", "--numbers",
                             numbers, "--dde", "--wp-type", dialect, "--text", text_file],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def check_document(writer, dialect, text_file, reached):
    """The one document of the run holds at least the first `reached` citations, as the text
    file has them, and is not left without its view (locked, it would never be drawn again).
    The documents are closed afterwards."""
    documents = writer.documents()
    if len(documents) != 1:
        fail("%d documents in Writer after one run" % len(documents))
    deadline = time.monotonic() + 10
    while documents[0].hasControllersLocked():
        if time.monotonic() > deadline:
            fail("the document of the broken conversation is left locked")
        time.sleep(0.05)
    paragraphs = documents[0].getText().getString().split("\n")
    # Ami Pro's start is three new paragraphs.
    if dialect == "amipro":
        paragraphs = paragraphs[3:]
    wanted = [line for line in citations(text_file) if line][:reached]
    got = [p for p in paragraphs if p][:reached]
    if got != wanted:
        for number, (a, b) in enumerate(zip(got, wanted), 1):
            if a != b:
                fail("citation %d in Writer differs:\n %r\n %r" % (number, a, b))
        fail("Writer holds %d citations; %d are said to have reached it" % (len(got), reached))
    for document in documents:
        document.close(True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("qrvex")
    parser.add_argument("bridge")
    parser.add_argument("--kill", choices=("writer", "bridge"), required=True)
    parser.add_argument("--kills", type=int, default=10)
    parser.add_argument("--dialects", default="word,wordperfect,amipro")
    # Random by default; the seed is printed, to replay a run that failed.
    parser.add_argument("--seed", type=int, default=int(time.time() * 1000) ^ os.getpid())
    args = parser.parse_args()
    require_writer()
    dialects = args.dialects.split(",")
    chance = random.Random(args.seed)
    print("seed %d" % args.seed, flush=True)

    work = Work()
    bridge = None
    try:
        db, config, numbers = library(args.qrvex, work)
        bridge = BridgeProcess(args.bridge, work)
        bridge.wait_ready()
        # How long a whole run takes here. (A tenth of one says little: connecting and making
        # the document take as long as typing a hundred references.) Each run after a kill of
        # LibreOffice starts it anew: so does the one timed then.
        if args.kill == "writer":
            kill_office(work.pipe)
        started = time.monotonic()
        run([args.qrvex, "bib", db, "--config", config, "--style", "5", "--numbers", numbers,
             "--dde", "--wp-type", dialects[0]], timeout=600)
        whole = time.monotonic() - started
        print("a whole run takes about %.1f s" % whole, flush=True)
        if args.kill == "bridge":
            for document in Writer(work.pipe).documents():
                document.close(True)

        kills = 0
        late = 0
        while kills < args.kills:
            dialect = dialects[kills % len(dialects)]
            text_file = work.file("run%d.txt" % (kills + late))
            delay = chance.uniform(0.2, 0.9 * whole)
            begun = time.monotonic()
            qrvex = bib(args.qrvex, db, config, numbers, dialect, text_file)
            try:
                qrvex.wait(timeout=delay)
                out, err = qrvex.communicate()
                if qrvex.returncode != 0:
                    fail("a run failed before any kill:\n%s%s" % (out, err))
                late += 1  # the run was over before the kill: it proves nothing
                if late > args.kills:
                    fail("the runs end before the kills; whole runs take %.1f s" % whole)
                whole = max(0.5, min(whole * 0.8, time.monotonic() - begun))
                if args.kill == "bridge":
                    for document in Writer(work.pipe).documents():
                        document.close(True)
                continue
            except subprocess.TimeoutExpired:
                pass
            killed = time.monotonic()
            if args.kill == "writer":
                kill_office(work.pipe)
            else:
                bridge.kill()
            out, err = qrvex.communicate(timeout=300)
            kills += 1
            # The client's own end of this run's conversation, heard before the kill: every
            # command of it had been answered.
            ended_cleanly = any(begun < stamp < killed and
                                re.search(r"conversation with \S+ ended\n$", line)
                                for stamp, line in bridge.log)
            if qrvex.returncode == 0:
                if ended_cleanly:
                    print("kill %d: the run had ended already" % kills, flush=True)
                    continue
                fail("the run cut short by the kill ended with status 0:\n%s%s" % (out, err))
            if qrvex.returncode != 1 or out != "formatted: %d\n" % REFERENCES:
                fail("status %d, standard output %r\n%s" % (qrvex.returncode, out, err))
            said = re.search(r"(\d+) of %d references reached the word processor\." % REFERENCES,
                             err)
            if not said and "did not carry out every command" not in err:
                fail("the run does not say how much reached the word processor:\n" + err)
            reached = int(said.group(1)) if said else REFERENCES
            lines = [line for line in citations(text_file) if line]
            if len(lines) < REFERENCES:
                fail("the text file holds %d citations" % len(lines))
            print("kill %d of %s after %.1f s (%s): status 1, %d of %d references reached Writer"
                  % (kills, args.kill, killed - begun, dialect, reached, REFERENCES), flush=True)
            if args.kill == "writer":
                time.sleep(0.5)
                if office_processes(work.pipe):
                    fail("LibreOffice was started again for the broken conversation")
            else:
                check_document(Writer(work.pipe), dialect, text_file, reached)
                bridge = BridgeProcess(args.bridge, work)
                bridge.wait_ready()

        # The next run is whole again.
        out = run([args.qrvex, "bib", db, "--config", config, "--style", "5", "--refs",
                   "1,2,3,4,5,6,7,8,9,10", "--dde", "--wp-type", dialects[0]], timeout=300)
        if out != "formatted: 10\n":
            fail("the run after the kills said %r" % out)
    finally:
        if bridge is not None:
            bridge.stop()
        kill_office(work.pipe)
        work.remove()
    print("%d kills of %s, every run told the truth" % (kills, args.kill))


if __name__ == "__main__":
    main()
