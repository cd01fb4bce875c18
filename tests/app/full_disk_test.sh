#!/usr/bin/env bash
# Save onto a full disk (a small tmpfs): the program shows the sentence for ENOSPC and the
# notebook on the disk stays byte for byte as it was. Skipped (77) where mounting is not allowed.
#   full_disk_test.sh QUANTORA SCRIPTS_FOLDER FIXTURE
set -u
quantora=$1 scripts=$2 fixture=$3
work=$(mktemp -d)
disk=$work/disk
mkdir -p "$disk"
cleanup() { umount "$disk" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
if ! mount -t tmpfs -o size=64k tmpfs "$disk" 2>/dev/null; then
  echo "SKIPPED: a tmpfs cannot be mounted here"
  exit 77
fi
export HOME=$work XDG_STATE_HOME=$work/state
cp "$fixture" "$disk/notes.vnb"
# Fill what is left of the disk.
dd if=/dev/zero of="$disk/filler" bs=1k 2>/dev/null
"$quantora" --headless --script "$scripts/save_full_disk.qs" "$disk/notes.vnb" >"$work/run.log" 2>&1 ||
  { cat "$work/run.log"; echo "FAIL: the run failed"; exit 1; }
cmp -s "$fixture" "$disk/notes.vnb" || { echo "FAIL: the notebook changed"; exit 1; }
[ "$(ls -A "$disk")" = "$(printf 'filler\nnotes.vnb')" ] || { ls -A "$disk"; echo "FAIL: a temporary file remains"; exit 1; }
echo "full disk: the sentence was shown and the notebook kept"
