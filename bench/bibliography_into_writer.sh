#!/usr/bin/env bash
# How fast a bibliography of 1,000 references reaches LibreOffice Writer: qrvex bib --dde, as a
# user runs it (a whole process), through quorvex-writer-bridge into a headless Writer, on a
# session bus of its own, for each word processor's dialect and a few of the bundled styles,
# with the references of the demo library (articles, books and abstracts) over and over. Timed
# from the start of qrvex until it has ended, when the bridge has answered every command, and
# so until the bibliography is in the document; each document is then checked against the text
# file the same run wrote. Prints the seconds and the references a second of each run.
#   bench/bibliography_into_writer.sh [BUILD_FOLDER] [--styles 5,3,9] [--dialects word,...]
#                                     [--references N] [--step-by-step] [--goal SECONDS]
# --step-by-step measures the bridge typing from its own process, one call to Writer for each
# piece; --goal makes the exit status 1 when a run takes longer (the goal: under 3 s).
# Needs LibreOffice Writer and Debian's python3-uno, python3-dbus, python3-gi (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  build="$1"
  shift
fi
[ -x "$build/qrvex" ] || { echo "no $build/qrvex: build first (scripts/build.sh $build)" >&2; exit 2; }
export PYTHONPATH="$PWD/tools/quorvex-writer-bridge/tests" PYTHONDONTWRITEBYTECODE=1
exec dbus-run-session -- /usr/bin/python3 - "$build/qrvex" "$build/quorvex-writer-bridge" "$@" <<'PY'
import argparse, os, sys, time
from writer_session import (BridgeProcess, Work, Writer, citations, demo_library, fail,
                            kill_office, require_writer, run)

parser = argparse.ArgumentParser(prog="bibliography_into_writer.sh")
parser.add_argument("qrvex")
parser.add_argument("bridge")
# APA (italics, hanging indent), Nature (bold and italics), the reading list (bold, keywords).
parser.add_argument("--styles", default="5,3,9")
parser.add_argument("--dialects", default="word,wordperfect,amipro")
parser.add_argument("--references", type=int, default=1000)
parser.add_argument("--step-by-step", action="store_true")
parser.add_argument("--goal", type=float)
args = parser.parse_args()
require_writer()
work = Work()
bridge = None
slow = []
try:
    db, config, numbers = demo_library(args.qrvex, work, args.references)
    bridge = BridgeProcess(args.bridge, work, ["--step-by-step"] if args.step_by_step else [])
    bridge.wait_ready()
    writer = Writer(work.pipe)
    print("%d references into headless Writer, %s:" % (
        args.references, "typed from the bridge, one call at a time" if args.step_by_step else
        "typed inside Writer"), flush=True)
    for style in args.styles.split(","):
        for dialect in args.dialects.split(","):
            text_file = work.file("%s-%s.txt" % (dialect, style))
            started = time.monotonic()
            out = run([args.qrvex, "bib", db, "--config", config, "--style", style, "--numbers",
                       numbers, "--dde", "--wp-type", dialect, "--text", text_file, "--text-encoding",
                       "utf-8"], timeout=600)
            took = time.monotonic() - started
            if out.strip() != "formatted: %d" % args.references:
                fail("%s: qrvex said %r" % (dialect, out))
            # The whole bibliography is in the one document, as the text file has it.
            documents = writer.documents()
            if len(documents) != 1:
                fail("%s: %d documents in Writer after one run" % (dialect, len(documents)))
            paragraphs = documents[0].getText().getString().split("\n")
            lead = 3 if dialect == "amipro" else 0  # Ami Pro's start: three new paragraphs
            if paragraphs[lead:] != citations(text_file, "utf-8"):
                fail("%s, style %s: the document differs from the text file" % (dialect, style))
            documents[0].close(True)
            print("  %-11s style %-2s %6.2f s  %5.0f references a second" % (
                dialect, style, took, args.references / took), flush=True)
            if args.goal is not None and took > args.goal:
                slow.append("%s, style %s" % (dialect, style))
finally:
    if bridge is not None:
        bridge.stop()
    kill_office(work.pipe)
    work.remove()
if slow:
    print("slower than %g s: %s" % (args.goal, ", ".join(slow)))
    sys.exit(1)
PY
