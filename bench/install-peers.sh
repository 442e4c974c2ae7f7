#!/usr/bin/env bash
# The peers the benchmark table compares with, from Debian: CopyQ and ClipIt.
# Only the benchmarks use them; the build and the tests never do.
set -euo pipefail
missing=()
for pkg in copyq clipit; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "[bench] peers missing (${missing[*]}); install them as root to get their columns" >&2
  exit 0
fi
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >&2 || {
  apt-get update >&2 && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >&2
}
