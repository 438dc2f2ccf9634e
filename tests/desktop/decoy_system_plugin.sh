#!/bin/sh
# decoy_system_plugin.sh SYSTEM_PLUGINS DECOY COMMAND...
#
# Runs COMMAND with another libpellmire_spr.so (DECOY) in the system's image-format plugin folder,
# SYSTEM_PLUGINS/imageformats, as a package installed there would put it: a copy of that folder
# with the decoy added is mounted over it in a mount namespace of the command's own. The real
# folder is never touched, and no other process sees the copy. Where this process cannot have a
# mount namespace (no user namespaces for a user other than root), COMMAND runs as it is, and
# says so. Its exit code is COMMAND's.
set -u
system="$1/imageformats"
decoy="$2"
shift 2

if [ "$(id -u)" = 0 ]; then
  namespace="unshare --mount"
else
  namespace="unshare --mount --map-root-user"
fi
if [ ! -d "$system" ] || ! $namespace true 2>/dev/null; then
  echo "decoy_system_plugin.sh: no mount namespace here: $* runs without the decoy" >&2
  exec "$@"
fi

copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -a "$system/." "$copy/"
cp "$decoy" "$copy/libpellmire_spr.so"
# shellcheck disable=SC2016  # $0 and $@ are the inner shell's
$namespace sh -c 'mount --bind "$0" "$1" && shift && exec "$@"' "$copy" "$system" "$@"
