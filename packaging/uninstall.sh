#!/bin/sh
# Removes Vantrel from the tablet's app launcher. The saved state
# (~/.config/vantrel/state.json) stays; delete that folder to forget it too.
# Running it again is harmless.
#
#   sh vantrel/uninstall.sh
#
# VANTREL_APPLOAD_DIR names another launcher app directory (default
# /home/root/xovi/exthome/appload).
set -eu

apps=${VANTREL_APPLOAD_DIR:-/home/root/xovi/exthome/appload}
dest=$apps/vantrel

# Leftovers of an install that was cut short go too.
rm -rf "$apps/.vantrel.new" "$apps/.vantrel.old"
if [ ! -e "$dest" ]; then
  echo "Vantrel is not installed in $apps; nothing to remove."
  exit 0
fi
# The manifest first: the launcher stops listing the app before its files go.
rm -f "$dest/external.manifest.json"
rm -rf "$dest"
echo "Vantrel removed from $apps. Your saved state in ~/.config/vantrel is kept."
