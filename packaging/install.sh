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
# aside as it is, never followed. An install stopped at any point, by a
# failure or a signal (Ctrl-C, a dropped SSH session, SIGTERM), leaves the old
# app or the new one: what cleanup finds on disk, not what the script last
# noted, says which, since a signal can come between a rename and the note.
stage=$apps/.vantrel.new
old=$apps/.vantrel.old
staged=
done=
cleanup() {
  [ -z "$done" ] || return 0
  set +e
  trap '' INT TERM HUP
  # The staged copy is gone only once it was renamed into place: finish that
  # install rather than undo it.
  if [ -n "$staged" ] && [ ! -e "$stage" ]; then
    [ ! -e "$dest/external.manifest.json.new" ] ||
      mv -f "$dest/external.manifest.json.new" "$dest/external.manifest.json"
    if [ -f "$dest/external.manifest.json" ]; then
      rm -rf "$old"
      echo "install.sh: stopped as it finished; Vantrel is installed in $dest." >&2
      return 0
    fi
  fi
  rm -rf "$stage"
  if [ -e "$old" ] || [ -L "$old" ]; then
    if [ -e "$dest" ] || [ -L "$dest" ] || ! mv "$old" "$dest"; then
      echo "install.sh: the install stopped halfway; what was there before is in $old." >&2
      return 0
    fi
  fi
  echo "install.sh: the install stopped halfway; what was there before is back." >&2
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

rm -rf "$stage" "$old"
mkdir "$stage"
for f in $files; do
  [ "$f" = external.manifest.json ] || cp "$here/$f" "$stage/$f"
done
chmod 755 "$stage/vantrel" "$stage/install.sh" "$stage/uninstall.sh"
cp "$here/external.manifest.json" "$stage/external.manifest.json.new"
staged=1
if [ -e "$dest" ] || [ -L "$dest" ]; then
  mv "$dest" "$old"
fi
mv "$stage" "$dest"
mv "$dest/external.manifest.json.new" "$dest/external.manifest.json"
done=1
trap '' INT TERM HUP
rm -rf "$old"

echo "Vantrel installed in $dest; find it in the app launcher."
echo "(If the launcher was open, reload its app list or reopen it.)"
