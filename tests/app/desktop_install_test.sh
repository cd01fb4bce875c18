#!/usr/bin/env bash
# The installed program on a freedesktop desktop. cmake --install into a temporary prefix puts the
# desktop entry, the notebooks' MIME types, the icon at the hicolor theme's sizes and the
# AppStream metadata in place; desktop-file-validate and appstreamcli accept them; the MIME
# database the install updated gives each kind of notebook its type (xdg-mime, through GLib as a
# GNOME desktop asks) and the desktop database makes the program the one that opens it (GIO);
# a staged install leaves the databases alone; the entry starts the installed program on the files it is given, and the
# program starts headless from the prefix, finds its resources there, opens a notebook, saves it
# and tells the desktop's recent files; its version is the metadata's newest release.
#   desktop_install_test.sh BUILD_DIR FIXTURE
set -u
build=$1 fixture=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
export HOME=$work/home XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { tail -20 "$work/install.log"; fail "cmake --install failed"; }
share=$prefix/share
entry=$share/applications/org.quantora.Quantora.desktop
meta=$share/metainfo/org.quantora.Quantora.metainfo.xml
[ -f "$entry" ] || fail "no desktop entry"
[ -f "$meta" ] || fail "no AppStream metadata"
[ -f "$share/mime/packages/org.quantora.Quantora.xml" ] || fail "no MIME types"
[ ! -e "$share/quantora/desktop" ] || fail "the desktop files were installed among the program's data"

out=$(desktop-file-validate "$entry" 2>&1) || { echo "$out"; fail "desktop-file-validate"; }
out=$(appstreamcli validate --no-net "$meta" 2>&1) || { echo "$out"; fail "appstreamcli validate"; }

# The entry: the installed program on the files given, its icon, the notebooks' types.
grep -qx 'Exec=quantora %F' "$entry" || fail "the entry does not pass the files: $(grep ^Exec "$entry")"
[ -x "$prefix/bin/quantora" ] || fail "no program in the prefix"
icon=$(sed -n 's/^Icon=//p' "$entry")
types=$(sed -n 's/^MimeType=//p' "$entry")

# The icon at each size of the theme, of that size, and scalable.
for size in 16 24 32 48 64 128 256 512; do
  png=$share/icons/hicolor/${size}x${size}/apps/$icon.png
  [ -f "$png" ] || fail "no ${size}px icon"
  got=$(/usr/bin/python3 -c "from PIL import Image; print('%dx%d' % Image.open('$png').size)")
  [ "$got" = "${size}x${size}" ] || fail "the ${size}px icon is $got"
done
[ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon"

# Each kind of notebook gets its type from the prefix's MIME database, and the entry opens it.
[ -f "$share/mime/mime.cache" ] || fail "the install did not update the MIME database"
cp "$fixture" "$work/notes.vnb"
cp "$fixture" "$work/page.vnp"
cp "$fixture" "$work/template.ksa"
for pair in notes.vnb:application/x-quantora-notebook page.vnp:application/x-quantora-web-notebook \
            template.ksa:application/x-quantora-notebook-template; do
  file=${pair%%:*} want=${pair#*:}
  got=$(XDG_DATA_DIRS=$share:/usr/share XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$work/$file" 2>&1)
  [ "$got" = "$want" ] || fail "$file is $got, not $want"
  case ";$types" in *";$want;"*) ;; *) fail "the entry does not open $want" ;; esac
done

# The desktop opens a notebook with the program: the install brought the prefix's desktop database
# up to date, so GIO (as a file manager asks it) and xdg-mime name the program's entry as the
# default for each kind of notebook, ahead of a text editor that opens any text. TryExec finds
# the program on the path, as it would in ~/.local/bin.
[ -f "$share/applications/mimeinfo.cache" ] || fail "the install did not update the desktop database"
[ -f "$share/icons/hicolor/icon-theme.cache" ] || fail "the install did not update the icon cache"
desktop=$(basename "$entry")
for type in application/x-quantora-notebook application/x-quantora-web-notebook; do
  got=$(PATH=$prefix/bin:$PATH XDG_DATA_DIRS=$share:/usr/share gio mime "$type" 2>&1 | head -1)
  case "$got" in *": $desktop") ;; *) fail "GIO opens $type with: $got" ;; esac
  got=$(PATH=$prefix/bin:$PATH XDG_DATA_DIRS=$share:/usr/share XDG_CURRENT_DESKTOP=GNOME \
        xdg-mime query default "$type" 2>&1)
  [ "$got" = "$desktop" ] || fail "xdg-mime opens $type with: $got"
done
got=$(PATH=$prefix/bin:$PATH XDG_DATA_DIRS=$share:/usr/share gio info -a standard::content-type "$work/notes.vnb" 2>&1 |
      sed -n 's/^ *standard::content-type: //p')
[ "$got" = application/x-quantora-notebook ] || fail "GIO takes notes.vnb for $got"

# A staged install (DESTDIR) leaves the databases to the package's triggers.
DESTDIR=$work/stage cmake --install "$build" --prefix /usr >"$work/stage.log" 2>&1 || { tail -20 "$work/stage.log"; fail "the staged install failed"; }
[ -f "$work/stage/usr/share/applications/org.quantora.Quantora.desktop" ] || fail "the staged install put no entry"
for cache in applications/mimeinfo.cache mime/mime.cache icons/hicolor/icon-theme.cache; do
  [ ! -e "$work/stage/usr/share/$cache" ] || fail "the staged install wrote $cache"
done

# The version in plain words, as the metadata's newest release has it.
version=$("$prefix/bin/quantora" --version) || fail "--version failed: $version"
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$meta" | head -1)
case "$version" in "Quantora $release"*) ;; *) fail "--version says \"$version\", the metadata $release" ;; esac

# The installed program, headless, reads its menus from the prefix: it opens the notebook and
# saves it under a new name; both files go to the desktop's recent files.
cat >"$work/save.qs" <<EOF
expect-window "notes.vnb"
choose-file $work/saved.vnb
menu 129 8
expect-log "recent $work/notes.vnb"
expect-log "recent $work/saved.vnb"
EOF
(cd "$work" && "$prefix/bin/quantora" --headless --script "$work/save.qs" "$work/notes.vnb" >"$work/run.log" 2>&1) ||
  { tail -20 "$work/run.log"; fail "the installed program did not run the script"; }
[ -s "$work/saved.vnb" ] || fail "the installed program did not save the notebook"
echo "installed: entry, types, icons and metadata valid; the program runs from the prefix"
