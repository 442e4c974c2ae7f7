#!/usr/bin/env bash
# Runs every benchmark of Norvessa and prints one table:
#   figure | ours | floor | ratio | target | CopyQ | ClipIt
# Usage: bench/run.sh BUILD_DIR   (`make bench` runs it on build/)
# Progress goes to stderr, the table to stdout; the raw results and the table are
# kept in BUILD_DIR/bench-results/ (or NORVESSA_BENCH_RESULTS). Figures are medians
# of NORVESSA_BENCH_RUNS runs (default 5) with their min and max;
# NORVESSA_BENCH_IDLE_SECONDS (default 20) sets the idle window (60 for the full
# figure). The histories (10k, 100k and 1M clips of 1 KB, 10,000 texts with 300
# screenshots: about 3 GB) are made once in BUILD_DIR/bench-data/.
# Several runs in one table: bench/table.py --runs RESULTS_DIR...
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: bench/run.sh BUILD_DIR}" && pwd)
runs=${NORVESSA_BENCH_RUNS:-5}
export NORVESSA_BENCH_RUNS=$runs

cmake --build "$build" --target norvessa_bench -j "$(nproc)" >&2
bash "$root/bench/install-peers.sh"

# The data lives in the build directory, never in the repository; it is made
# again whenever the tool that makes it changed.
export NORVESSA_BENCH_DATA="$build/bench-data"
fixture="$build/bench/norvessa-bench-fixture"
big="$NORVESSA_BENCH_DATA/texts-100000x1024.db"
if [ -e "$big" ] && [ "$fixture" -nt "$big" ]; then rm -rf "$NORVESSA_BENCH_DATA"; fi
mkdir -p "$NORVESSA_BENCH_DATA"
for n in 10000 100000 1000000; do
  db="$NORVESSA_BENCH_DATA/texts-${n}x1024.db"
  if [ ! -e "$db" ]; then
    echo "[bench] making $n clips of 1 KB" >&2
    "$fixture" texts "$db.part" "$n" 1024
    mv "$db.part" "$db"
  fi
done
# A real history's mix: 10,000 texts and 300 screenshots (about 1.9 GB).
mixed="$NORVESSA_BENCH_DATA/mixed-10000x1024-300x1920x1080.db"
if [ ! -e "$mixed" ]; then
  echo "[bench] making 10,000 texts and 300 pictures of 1920 x 1080" >&2
  "$fixture" mixed "$mixed.part" 10000 300 1920 1080
  mv "$mixed.part" "$mixed"
fi

work=$(mktemp -d /tmp/norvessa-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
results=${NORVESSA_BENCH_RESULTS:-$build/bench-results}
mkdir -p "$results"
status=0

echo "[bench] micro-benchmarks ($runs repetitions)" >&2
# Repetitions of ours and of the floors interleave, so a change of machine load
# between them does not pass for a difference.
"$build/bench/norvessa-bench-micro" --benchmark_repetitions="$runs" --benchmark_enable_random_interleaving=true \
  --benchmark_out="$results/micro.json" --benchmark_out_format=json >&2 || status=1

echo "[bench] whole-program figures under a private X server" >&2
: > "$results/whole.jsonl"
bash "$root/tests/run-under-xvfb.sh" /usr/bin/python3 "$root/bench/whole.py" "$build" --work "$work/whole" \
  --data "$NORVESSA_BENCH_DATA" --out "$results/whole.jsonl" || status=1

/usr/bin/python3 "$root/bench/table.py" "$results/whole.jsonl" "$results/micro.json" | tee "$results/table.md"
exit $status
