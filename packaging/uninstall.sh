#!/bin/sh
# Removes Vantrel from the tablet's app launcher. The saved state
# (~/.config/vantrel/state.json) stays; delete that folder to forget it too.
# Running it again is harmless.
#
#   sh vantrel/uninstall.sh
#
# VANTREL_APPLOAD_DIR names another launcher app folder (default
# /home/root/xovi/exthome/appload), as for install.sh.
set -eu

apps=${VANTREL_APPLOAD_DIR:-/home/root/xovi/exthome/appload}
dest=$apps/vantrel

# Leftovers of an install that was cut short go too.
rm -rf "$apps/.vantrel.new" "$apps/.vantrel.old"
# A link at the app's name is removed as a link: the folder it points to is
# not ours to empty.
if [ -L "$dest" ]; then
  rm -f "$dest"
  echo "Vantrel's link $dest removed; what it pointed to is left as it was."
  exit 0
fi
if [ ! -e "$dest" ]; then
  echo "Vantrel is not installed in $apps; nothing to remove."
  exit 0
fi
# The manifest first: the launcher stops listing the app before its files go.
rm -f "$dest/external.manifest.json"
rm -rf "$dest"
echo "Vantrel removed from $apps. Your saved state in ~/.config/vantrel is kept."
