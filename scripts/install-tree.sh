#!/usr/bin/env bash
# `make install` and `make uninstall`:
#   install-tree.sh install|uninstall BUILD_DIR PREFIX [DESTDIR]
# Installs the program's files from BUILD_DIR into DESTDIR/PREFIX by CMake's
# install rules, or removes the files those rules install there. sudo is used only when not root and the place is not
# writable. A user's database and settings (in the home folder) are no part of
# either: they are never installed, replaced or removed.
set -euo pipefail

action=${1:?usage: install-tree.sh install|uninstall BUILD_DIR PREFIX [DESTDIR]}
build=${2:?BUILD_DIR}
prefix=${3:?PREFIX}
destdir=${4:-}

case "$prefix" in
  /*) ;;
  *) echo "PREFIX must be an absolute path (got '$prefix')" >&2; exit 2 ;;
esac
root="${destdir}${prefix}"

# sudo when the nearest existing folder of the target cannot be written.
sudo_for() {
  local probe=$1
  while [ ! -e "$probe" ]; do probe=$(dirname "$probe"); done
  if [ "$(id -u)" -ne 0 ] && [ ! -w "$probe" ]; then echo sudo; fi
}

case "$action" in
  install)
    SUDO=$(sudo_for "$root")
    $SUDO env DESTDIR="$destdir" cmake --install "$build" --prefix "$prefix"
    ;;
  uninstall)
    # The files this build installs, listed by installing them once more into a
    # scratch folder: right also after a `make clean` or a fresh checkout.
    stage=$(mktemp -d)
    trap 'rm -rf "$stage"' EXIT
    DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
    manifest="$build/install_manifest.txt"
    SUDO=$(sudo_for "$root")
    # The manifest names the files below the prefix, without DESTDIR.
    while IFS= read -r file || [ -n "$file" ]; do
      [ -n "$file" ] || continue
      case "$file" in
        "$prefix"/*) ;;
        *) echo "skipping $file: not below $prefix (installed with another PREFIX)" >&2; continue ;;
      esac
      file="$destdir$file"
      if [ -e "$file" ] || [ -L "$file" ]; then
        echo "-- Removing: $file"
        $SUDO rm -f -- "$file"
      fi
    done < "$manifest"
    # The program's own folders, once empty.
    for dir in "$root/share/norvessa/sound" "$root/share/norvessa" "$root/share/doc/norvessa"; do
      [ -d "$dir" ] && $SUDO rmdir --ignore-fail-on-non-empty -- "$dir"
    done
    ;;
  *)
    echo "unknown action $action" >&2
    exit 2
    ;;
esac
