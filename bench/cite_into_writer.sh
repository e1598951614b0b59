#!/usr/bin/env bash
# How long a citation takes to reach the cursor of the document in LibreOffice Writer: qrvex
# cite, as a user runs it (a whole process), through quorvex-writer-bridge into a headless
# Writer, on a session bus of its own. Each of the three word processors' dialects, codes and
# formatted citations; timed from the start of qrvex until the text is in the document at the
# cursor. Prints the median, the 90th percentile and the slowest; the exit status is 1 when the
# median is above 200 ms.
#   bench/cite_into_writer.sh [BUILD_FOLDER]    (default: build)
# Needs LibreOffice Writer and Debian's python3-uno, python3-dbus, python3-gi (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
[ -x "$build/qrvex" ] || { echo "no $build/qrvex: build first (scripts/build.sh $build)" >&2; exit 2; }
export PYTHONPATH="$PWD/tools/quorvex-writer-bridge/tests" PYTHONDONTWRITEBYTECODE=1
exec dbus-run-session -- /usr/bin/python3 - "$build/qrvex" "$build/quorvex-writer-bridge" <<'PY'
import os, statistics, subprocess, sys, time
from writer_session import BridgeProcess, Work, Writer, kill_office, require_writer, run

qrvex, bridge_program = sys.argv[1], sys.argv[2]
require_writer()
work = Work()
bridge = BridgeProcess(bridge_program, work)
try:
    bridge.wait_ready()
    lib = work.file("lib")
    run([qrvex, "init", lib])
    db, config = os.path.join(lib, "demo.Qrv"), os.path.join(lib, "qrvex.cfg")
    # Style 5 (APA) cites by author and year.
    document = Writer(work.pipe).open("Cited: ")
    view = document.getCurrentController().getViewCursor()
    view.gotoEnd(False)
    rounds, worst = 20, 0.0
    times = []
    for dialect in ("word", "wordperfect", "amipro"):
        for formatted in (False, True):
            for n in range(rounds + 1):
                before = len(document.getText().getString())
                command = [qrvex, "cite", db, str(n % 5 + 1), "--config", config, "--style", "5",
                           "--wp-type", dialect] + (["--formatted"] if formatted else [])
                started = time.monotonic()
                process = subprocess.Popen(command, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.PIPE, text=True)
                while len(document.getText().getString()) == before:
                    if time.monotonic() - started > 10:
                        sys.exit("the citation did not arrive: " + process.communicate()[1])
                    time.sleep(0.0005)
                took = time.monotonic() - started
                if process.wait(timeout=30) != 0:
                    sys.exit("qrvex cite failed: " + process.stderr.read())
                if n > 0:  # the first of each kind warms up
                    times.append(took * 1000)
    times.sort()
    median = statistics.median(times)
    print("qrvex cite to Writer's cursor, %d citations: median %.0f ms, 90th percentile %.0f "
          "ms, slowest %.0f ms (target: 200 ms)"
          % (len(times), median, times[int(len(times) * 0.9)], times[-1]))
    status = 0 if median <= 200 else 1
finally:
    bridge.stop()
    kill_office(work.pipe)
    work.remove()
sys.exit(status)
PY
