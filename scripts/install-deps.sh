#!/usr/bin/env bash
# Installs the Debian packages Norvessa needs, with sudo when not run as root.
#   install-deps.sh run    building and running the program (`make run`)
#   install-deps.sh test   that and every test tool (`make test`, `make build`)
#   install-deps.sh deb    that and what `make deb` needs
# Idempotent: when everything is present it only runs dpkg-query and exits.
set -euo pipefail

RUN_PACKAGES=(
  build-essential cmake pkg-config python3
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  libsqlite3-dev libpng-dev libssl-dev zlib1g-dev libfontconfig-dev libx11-dev libxres-dev libxcb1-dev libcanberra-dev
  libxtst-dev libxfixes-dev libxi-dev
  fonts-dejavu-core
)
TEST_PACKAGES=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth openbox trayer xclip xdotool x11-utils x11-xserver-utils sqlite3
  at-spi2-core python3-pyatspi python3-gi dbus dbus-x11
  desktop-file-utils libglib2.0-bin imagemagick appstream man-db strace ccache
  fonts-liberation
  clang-14 libclang-rt-14-dev clang-format-14
)
DEB_PACKAGES=(dpkg-dev file lintian)

case "${1:-test}" in
  run) PACKAGES=("${RUN_PACKAGES[@]}") ;;
  test) PACKAGES=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${DEB_PACKAGES[@]}") ;;
  deb) PACKAGES=("${RUN_PACKAGES[@]}" "${DEB_PACKAGES[@]}") ;;
  *)
    echo "usage: $0 [run|test|deb]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
