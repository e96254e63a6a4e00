#!/bin/sh
# Installs Vantrel into the tablet's app launcher: copies the folder this
# script is in to <launcher apps>/vantrel, replacing an earlier copy. Running it
# again is harmless. The saved state (~/.config/vantrel) is never touched.
#
#   sh vantrel/install.sh
#
# The launcher's app folder, /home/root/xovi/exthome/appload, must exist: it
# is there once xovi and its AppLoad launcher are installed. To install
# somewhere else, name the folder in VANTREL_APPLOAD_DIR; it is then made
# when missing:
#
#   VANTREL_APPLOAD_DIR=/some/apps sh vantrel/install.sh
set -eu

launcher=/home/root/xovi/exthome/appload
apps=${VANTREL_APPLOAD_DIR:-}
here=$(cd "$(dirname "$0")" && pwd -P)
files="vantrel external.manifest.json icon.png FONT-LICENSE INSTALL.txt install.sh uninstall.sh"

for f in $files; do
  if [ ! -f "$here/$f" ]; then
    echo "install.sh: $here/$f is missing; unpack the whole bundle again" >&2
    exit 1
  fi
done

if [ -z "$apps" ]; then
  if [ ! -d "$launcher" ]; then
    echo "install.sh: $launcher does not exist: the app launcher is not installed." >&2
    echo "Install xovi and its AppLoad launcher (with the qtfb framebuffer server) first," >&2
    echo "then run this again. Nothing was installed." >&2
    echo "To install into another folder: VANTREL_APPLOAD_DIR=/that/folder sh $0" >&2
    exit 1
  fi
  apps=$launcher
else
  mkdir -p "$apps"
fi
apps=$(cd "$apps" && pwd -P)
dest=$apps/vantrel
if [ "$here" = "$dest" ]; then
  echo "Vantrel is installed in $dest; find it in the app launcher."
  exit 0
fi

# The new copy is put together beside the old one and swapped in with two
# renames, so the launcher never lists a half-copied app. Its manifest goes
# in last: a folder without one is no app to the launcher. Whatever stands at
# the app's name (a folder, a file, a link, even a dangling one) is moved
# aside as it is, never followed, and put back if the install stops halfway.
stage=$apps/.vantrel.new
old=$apps/.vantrel.old
moved=
swapped=
done=
cleanup() {
  [ -z "$done" ] || return 0
  [ -z "$swapped" ] || rm -rf "$dest"
  [ -z "$moved" ] || mv "$old" "$dest" || true
  rm -rf "$stage"
  echo "install.sh: the install stopped halfway; what was there before is back." >&2
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

rm -rf "$stage" "$old"
mkdir "$stage"
for f in $files; do
  [ "$f" = external.manifest.json ] || cp "$here/$f" "$stage/$f"
done
chmod 755 "$stage/vantrel" "$stage/install.sh" "$stage/uninstall.sh"
cp "$here/external.manifest.json" "$stage/external.manifest.json.new"
if [ -e "$dest" ] || [ -L "$dest" ]; then
  mv "$dest" "$old"
  moved=1
fi
mv "$stage" "$dest"
swapped=1
mv "$dest/external.manifest.json.new" "$dest/external.manifest.json"
done=1
rm -rf "$old"

echo "Vantrel installed in $dest; find it in the app launcher."
echo "(If the launcher was open, reload its app list or reopen it.)"
