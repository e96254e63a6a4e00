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

trash=$apps/.vantrel.old
# Stopped at any point (a signal, a failure), it says what is on disk: the
# app is still there whole, or it is gone.
done=
stopped() {
  [ -z "$done" ] || return 0
  set +e
  trap '' INT TERM HUP
  if [ -e "$dest" ] || [ -L "$dest" ]; then
    echo "uninstall.sh: stopped; Vantrel is still installed in $dest." >&2
  else
    rm -rf "$trash"
    echo "uninstall.sh: stopped; Vantrel is removed from $apps." >&2
  fi
}
trap stopped EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Leftovers of an install that was cut short go too.
rm -rf "$apps/.vantrel.new" "$trash"
# A link at the app's name is removed as a link: the folder it points to is
# not ours to empty.
if [ -L "$dest" ]; then
  rm -f "$dest"
  done=1
  echo "Vantrel's link $dest removed; what it pointed to is left as it was."
  exit 0
fi
if [ ! -e "$dest" ]; then
  done=1
  echo "Vantrel is not installed in $apps; nothing to remove."
  exit 0
fi
# One rename takes the app away whole (the launcher stops listing it), then
# its manifest goes, then its files.
mv "$dest" "$trash"
rm -f "$trash/external.manifest.json"
rm -rf "$trash"
done=1
echo "Vantrel removed from $apps. Your saved state in ~/.config/vantrel is kept."
