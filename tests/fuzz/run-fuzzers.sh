#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer and runs each for a while.
#
#   tests/fuzz/run-fuzzers.sh [TARGET...]
#
# Targets: ini datetime execline bmp (all by default).
# FUZZ_SECONDS   time per target (default 60, as the ctest fuzz_smoke runs them)
# FUZZ_BUILD_DIR where the binaries and the working corpus go (default: a
#                temporary directory, removed afterwards)
#
# The seeds in tests/fuzz/corpus/<target>/ and every input that ever failed, in
# tests/fuzz/regressions/<target>/, start each run; new inputs the fuzzer finds
# stay in the working corpus only. An input that makes a target fail is left as
# <build dir>/<target>-crash-*; copy it into tests/fuzz/regressions/<target>/,
# where the regular test fuzz_regressions replays it in every build.
# Prints "fuzz <target> executions <n> seconds <s>" per target.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${FUZZ_SECONDS:-60}
cxx=${FUZZ_CXX:-clang++}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(ini datetime execline bmp)

if ! command -v "$cxx" >/dev/null; then
  echo "no $cxx: install clang and libclang-rt-dev (scripts/install-deps.sh)" >&2
  exit 2
fi

if [ -n "${FUZZ_BUILD_DIR:-}" ]; then
  out=$FUZZ_BUILD_DIR
  mkdir -p "$out"
else
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi

sources_of() {
  case $1 in
    ini) echo "IniFuzzer.cpp iniTarget $root/settings/IniFile.cpp $root/core/ReplaceFile.cpp" ;;
    datetime) echo "DateTimeFuzzer.cpp dateTimeTarget $root/store/DateTimeText.cpp" ;;
    execline) echo "ExecLineFuzzer.cpp execLineTarget $root/core/DesktopEntry.cpp $root/core/ProgramFolders.cpp $root/core/ReplaceFile.cpp" ;;
    bmp) echo "BmpFuzzer.cpp bmpTarget $root/core/Bmp.cpp" ;;
    *) echo "unknown fuzz target $1" >&2; return 1 ;;
  esac
}

# Qt's headers demand position-independent code.
read -r -a qt <<<"$(pkg-config --cflags --libs Qt6Core Qt6Gui)"
flags=(-std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer
       -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-sanitize=vptr
       -I"$root" -Wall -Wextra -Werror)

build() {
  local t=$1 main entry extra
  read -r main entry extra <<<"$(sources_of "$t")"
  "$cxx" "${flags[@]}" -DNORVESSA_FUZZ_ENTRY="$entry" "$here/$main" $extra "${qt[@]}" -o "$out/$t-fuzzer"
}

pids=()
for t in "${targets[@]}"; do
  sources_of "$t" >/dev/null
  build "$t" >"$out/$t-build.log" 2>&1 &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "building the ${targets[$i]} fuzzer failed:" >&2
    cat "$out/${targets[$i]}-build.log" >&2
    exit 1
  fi
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
status=0
run_target() {
  local t=$1 work="$out/$t-corpus"
  mkdir -p "$work"
  local args=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 -max_len=65536
              -print_final_stats=1 -artifact_prefix="$out/$t-")
  local seeds=("$here/corpus/$t")
  [ -d "$here/regressions/$t" ] && seeds+=("$here/regressions/$t")
  "$out/$t-fuzzer" "${args[@]}" "$work" "${seeds[@]}" >"$out/$t.log" 2>&1
}
pids=()
for t in "${targets[@]}"; do
  run_target "$t" &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then rc=0; else rc=$?; fi
  execs=$(grep -h 'stat::number_of_executed_units' "$out/$t.log" | awk '{print $2}' | tail -n1)
  echo "fuzz $t executions ${execs:-0} seconds $seconds"
  if [ "$rc" -ne 0 ]; then
    status=1
    echo "fuzz $t FAILED (exit $rc); its log:" >&2
    tail -n 60 "$out/$t.log" >&2
    ls "$out"/"$t"-crash-* "$out"/"$t"-leak-* "$out"/"$t"-timeout-* "$out"/"$t"-oom-* 2>/dev/null >&2 || true
  fi
done
exit $status
