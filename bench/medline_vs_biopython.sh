#!/usr/bin/env bash
# Imports a 10,000-citation MEDLINE file (PubMed format, about 20 MB) into a new database and
# parses the same file with Biopython's Bio.Medline, and prints both rates side by side. The
# import is to take at least ten times as many citations a second; the exit status is 1 when it
# does not.
#   bench/medline_vs_biopython.sh [BUILD_FOLDER]    (default: build)
# Needs a build with the benchmarks (scripts/build.sh does one) and Debian's python3-biopython.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bench="$build/bench/bench_ImportMedline"
[ -x "$bench" ] || { echo "no $bench: build first (scripts/build.sh $build)" >&2; exit 2; }
python=/usr/bin/python3
"$python" -c 'import Bio.Medline' 2>/dev/null ||
  { echo "Bio.Medline is missing: install python3-biopython (scripts/setup.sh does)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QUORVEX_MEDLINE_FILE="$work/pubmed-10000.txt"

# Quorvex: the best of five imports in one run (the benchmark writes the file first).
quorvex_rate=$("$bench" --benchmark_filter='^BM_ImportMedline/10000/' --benchmark_repetitions=5 \
    --benchmark_format=json |
  "$python" -c 'import json, sys
runs = [b for b in json.load(sys.stdin)["benchmarks"] if b.get("run_type") == "iteration"]
print(max(b["citations/s"] for b in runs))')

# Biopython: the best of five parses of the same file.
biopython_rate=$("$python" - "$QUORVEX_MEDLINE_FILE" <<'PY'
import sys, time
from Bio import Medline
best = None
for _ in range(5):
    start = time.perf_counter()
    with open(sys.argv[1], encoding="utf-8") as handle:
        count = sum(1 for _ in Medline.parse(handle))
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
print(count / best)
PY
)

size=$(stat -c %s "$QUORVEX_MEDLINE_FILE")
"$python" - "$quorvex_rate" "$biopython_rate" "$size" <<'PY'
import sys
quorvex, biopython, size = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
ratio = quorvex / biopython
print(f"file: 10,000 citations, {size / 1e6:.1f} MB")
print(f"quorvex import (into a new database, on disk): {quorvex:12,.0f} citations/s")
print(f"Bio.Medline parse:                             {biopython:12,.0f} citations/s")
print(f"ratio: {ratio:.1f} (target: at least 10)")
sys.exit(0 if ratio >= 10 else 1)
PY
