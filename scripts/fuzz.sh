#!/usr/bin/env bash
# Runs a fuzzing campaign on one of the harnesses in tests/fuzz/ (or on each in turn) with
# libFuzzer, in a clang build of its own in build-fuzz/.
#
#   scripts/fuzz.sh NAME [SECONDS] [LIBFUZZER-FLAG ...]   one harness, 60 seconds unless told
#   scripts/fuzz.sh all [SECONDS] [LIBFUZZER-FLAG ...]    each harness in turn, as long each
#   scripts/fuzz.sh list                                  the harnesses' names
#
# The campaign starts from the saved inputs in tests/fuzz/corpus/NAME/ and keeps what it finds in
# build-fuzz/campaign/NAME/: corpus/ the new inputs that reached new code (never committed), crashes/
# every input that failed, log the fuzzer's output. Several campaigns may run at once: the build
# is taken in turn. The exit status is 1 when any input failed.
set -euo pipefail
cd "$(dirname "$0")/.."

harnesses() {
  for source in tests/fuzz/*Fuzz.cpp; do
    name=$(basename "$source" .cpp)
    echo "${name%Fuzz}"
  done
}

if [ $# -lt 1 ] || [ "$1" = "-h" ] || [ "$1" = "--help" ]; then
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
if [ "$1" = "list" ]; then
  harnesses
  exit 0
fi

target="$1"
seconds="${2:-60}"
shift
[ $# -gt 0 ] && shift
if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "fuzz.sh: SECONDS must be a number, not '$seconds'" >&2
  exit 2
fi
if [ "$target" = "all" ]; then
  names=$(harnesses)
elif [ -f "tests/fuzz/${target}Fuzz.cpp" ]; then
  names="$target"
else
  echo "fuzz.sh: no harness tests/fuzz/${target}Fuzz.cpp; the harnesses are: $(harnesses | xargs)" >&2
  exit 2
fi

# Debian's clang with its sanitizer and libFuzzer runtimes; the ordinary build does not need them.
fuzz_packages=(clang-14 libclang-rt-14-dev)
scripts/setup.sh "${fuzz_packages[@]}"

folder=build-fuzz
mkdir -p "$folder"
targets=()
for name in $names; do targets+=("fuzz_$name"); done
# One build at a time, however many campaigns start together.
exec 9>"$folder/.build-lock"
flock 9
if [ ! -f "$folder/build.ninja" ]; then
  cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 -DQUORVEX_FUZZ=ON \
    -DQUORVEX_BUILD_GUI=OFF -DQUORVEX_BUILD_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$folder" --parallel "${FUZZ_BUILD_JOBS:-8}" --target "${targets[@]}"
flock -u 9

# The memory limit the replays have too: an input that makes a harness grow past it fails.
rss_limit_mb=$(sed -n 's/^set(QUORVEX_FUZZ_RSS_LIMIT_MB \([0-9]*\))$/\1/p' cmake/Fuzz.cmake)
failed=0
for name in $names; do
  campaign="$folder/campaign/$name"
  mkdir -p "$campaign/corpus" "$campaign/crashes"
  started="$campaign/.started"
  touch "$started"
  flags=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb="$rss_limit_mb"
         -malloc_limit_mb="$rss_limit_mb" -print_final_stats=1
         -artifact_prefix="$campaign/crashes/")
  if [ -f "tests/fuzz/$name.dict" ]; then flags+=(-dict="tests/fuzz/$name.dict"); fi
  echo "fuzz.sh: $name for ${seconds}s (log: $campaign/log)"
  if "$folder/tests/fuzz_$name" "${flags[@]}" "$@" "$campaign/corpus" "tests/fuzz/corpus/$name" \
      >"$campaign/log" 2>&1; then
    status=0
  else
    status=$?
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done )' "$campaign/log" | sed "s/^/  /" || true
  new=$(find "$campaign/crashes" -type f -newer "$started" | wc -l)
  if [ "$status" -ne 0 ] || [ "$new" -gt 0 ]; then
    failed=1
    echo "fuzz.sh: $name FAILED; the inputs that failed are in $campaign/crashes/:" >&2
    find "$campaign/crashes" -type f -newer "$started" | sed "s|^|  |" >&2
    tail -n 30 "$campaign/log" >&2
    echo "Replay one with: $folder/tests/fuzz_$name FILE; once mended, keep it as a regression" \
      "input: cp FILE tests/fuzz/corpus/$name/<what-it-shows>" >&2
  fi
done
exit "$failed"
