#!/usr/bin/env bash
# Reads and writes 65,535 references in RIS, BibTeX and CSL JSON (bench_ExchangeFormats: the
# readers and writers alone, and the import and export runs between a file and a database on
# disk), and reads the same RIS and BibTeX files with the peers: pybtex's BibTeX parser (Debian's
# python3-pybtex), and bibutils' ris2xml and bib2xml (which also write MODS XML). Prints the
# rates side by side. Quorvex is to manage at least 100,000 references a second every way; the
# exit status is 1 when it does not.
#   bench/exchange_vs_peers.sh [BUILD_FOLDER]    (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bench="$build/bench/bench_ExchangeFormats"
[ -x "$bench" ] || { echo "no $bench: build first (scripts/build.sh $build)" >&2; exit 2; }
python=/usr/bin/python3
"$python" -c 'import pybtex' 2>/dev/null ||
  { echo "pybtex is missing: install python3-pybtex (scripts/setup.sh does)" >&2; exit 2; }
command -v bib2xml >/dev/null && command -v ris2xml >/dev/null ||
  { echo "bibutils is missing (scripts/setup.sh installs it)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QUORVEX_EXCHANGE_DIR="$work"

# Quorvex: the best of three runs of each way (the benchmark leaves the files in $work).
"$bench" --benchmark_repetitions=3 --benchmark_format=json > "$work/quorvex.json"

# The peers, each once on the same files: the wall time of the whole run.
seconds() {
  "$python" -c 'import subprocess, sys, time
start = time.perf_counter()
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
print(time.perf_counter() - start)' "$@"
}
ris2xml_s=$(seconds ris2xml "$work/library.ris")
bib2xml_s=$(seconds bib2xml "$work/library.bib")
pybtex_s=$(seconds "$python" -c 'import sys
from pybtex.database import parse_file
parse_file(sys.argv[1], bib_format="bibtex")' "$work/library.bib")

"$python" - "$work/quorvex.json" "$ris2xml_s" "$bib2xml_s" "$pybtex_s" <<'PY'
import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") == "iteration"]
best = {}
for b in runs:
    key = (b["name"].split("/")[0], b["label"])
    best[key] = max(best.get(key, 0), b["references/s"])
count = 65535
peers = {"RIS": [("bibutils ris2xml (read, write MODS)", count / float(sys.argv[2]))],
         "BibTeX": [("bibutils bib2xml (read, write MODS)", count / float(sys.argv[3])),
                    ("pybtex parse_file (read)", count / float(sys.argv[4]))],
         "CSL JSON": []}
ok = True
print(f"{count:,} references a file, references a second:")
for label in ("RIS", "BibTeX", "CSL JSON"):
    read, write = best[("BM_Import", label)], best[("BM_Export", label)]
    imported, exported = best[("BM_ImportRun", label)], best[("BM_ExportRun", label)]
    ok = ok and min(read, write, imported, exported) >= 100000
    print(f"  {label:9} quorvex read  {read:12,.0f}   quorvex write {write:12,.0f}")
    print(f"  {'':9} quorvex import into a database {imported:12,.0f}   "
          f"export from it {exported:12,.0f}")
    for name, rate in peers[label]:
        print(f"  {'':9} {name:36} {rate:12,.0f}")
print("target: at least 100,000 a second every way:", "met" if ok else "NOT MET")
sys.exit(0 if ok else 1)
PY
