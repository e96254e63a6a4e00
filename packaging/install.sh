#!/bin/sh
# Installs Vantrel into the tablet's app launcher: copies the folder this
# script is in to <launcher apps>/vantrel, replacing an earlier copy. Running it
# again is harmless. The saved state (~/.config/vantrel) is never touched.
#
#   sh vantrel/install.sh
#
# VANTREL_APPLOAD_DIR names another launcher app directory (default
# /home/root/xovi/exthome/appload).
set -eu

apps=${VANTREL_APPLOAD_DIR:-/home/root/xovi/exthome/appload}
here=$(cd "$(dirname "$0")" && pwd -P)
files="vantrel external.manifest.json icon.png FONT-LICENSE INSTALL.txt install.sh uninstall.sh"

for f in $files; do
  if [ ! -f "$here/$f" ]; then
    echo "install.sh: $here/$f is missing; unpack the whole bundle again" >&2
    exit 1
  fi
done

mkdir -p "$apps"
apps=$(cd "$apps" && pwd -P)
dest=$apps/vantrel
if [ "$here" = "$dest" ]; then
  echo "Vantrel is installed in $dest; find it in the app launcher."
  exit 0
fi

# The new copy is put together beside the old one and swapped in with two
# renames, so the launcher never lists a half-copied app. Its manifest goes
# in last: a folder without one is no app to the launcher.
stage=$apps/.vantrel.new
old=$apps/.vantrel.old
rm -rf "$stage" "$old"
mkdir "$stage"
for f in $files; do
  [ "$f" = external.manifest.json ] || cp "$here/$f" "$stage/$f"
done
chmod 755 "$stage/vantrel" "$stage/install.sh" "$stage/uninstall.sh"
cp "$here/external.manifest.json" "$stage/external.manifest.json.new"
if [ -e "$dest" ]; then
  mv "$dest" "$old"
fi
mv "$stage" "$dest"
mv "$dest/external.manifest.json.new" "$dest/external.manifest.json"
rm -rf "$old"

echo "Vantrel installed in $dest; find it in the app launcher."
echo "(If the launcher was open, reload its app list or reopen it.)"
