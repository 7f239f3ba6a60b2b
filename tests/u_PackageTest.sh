#!/usr/bin/env bash
# Builds the Debian package from the build folder, unpacks it into a
# temporary folder (it is never installed), checks what it holds and that its
# metadata passes Debian's own checkers, and runs the unpacked renderer.
#   u_PackageTest.sh BUILD_DIR
set -euo pipefail

build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" > "$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack"; }
deb="$work/out/quiltery_1.0_amd64.deb"
[ -f "$deb" ] || fail "no $deb"

dpkg-deb -x "$deb" "$work/root"
root="$work/root"
for file in usr/bin/quiltery usr/bin/quiltery-render \
    usr/share/applications/quiltery.desktop \
    usr/share/icons/hicolor/scalable/apps/quiltery.svg \
    usr/share/icons/hicolor/16x16/apps/quiltery.png usr/share/icons/hicolor/48x48/apps/quiltery.png \
    usr/share/icons/hicolor/256x256/apps/quiltery.png \
    usr/share/metainfo/org.quiltery.quiltery.metainfo.xml \
    usr/share/man/man1/quiltery.1.gz usr/share/man/man1/quiltery-render.1.gz \
    usr/share/doc/quiltery/copyright usr/share/doc/quiltery/changelog.gz \
    usr/share/doc/quiltery/examples/seeds.txt \
    usr/share/bash-completion/completions/quiltery usr/share/bash-completion/completions/quiltery-render; do
    [ -f "$root/$file" ] || fail "the package lacks $file"
done

# Dependencies come from dpkg-shlibdeps, with versions.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6core6 libqt6gui6 libqt6widgets6 libspng0 libstdc++6 libc6; do
    pattern=$(sed 's/[+.]/\\&/g' <<< "$library")
    grep -Eq "(^|, )$pattern \(>= [^)]+\)" <<< "$depends" || fail "Depends lacks $library: $depends"
done
for field in Maintainer Description Section; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "no $field field"
done
# The project has no web site: the package and the metainfo name none.
[ -z "$(dpkg-deb -f "$deb" Homepage)" ] || fail "a Homepage field: $(dpkg-deb -f "$deb" Homepage)"
if grep -Eq 'https?://' "$root/usr/share/metainfo/org.quiltery.quiltery.metainfo.xml"; then
    fail "the metainfo names an address: $(grep -Eo 'https?://[^<"]*' "$root/usr/share/metainfo/org.quiltery.quiltery.metainfo.xml")"
fi

# The pages' header: the package's version and the date of the changelog's
# latest entry.
released=$(date -u -d "@$(dpkg-parsechangelog -l "$(dirname "${BASH_SOURCE[0]}")/../packaging/changelog" -S Timestamp)" +%F)
for page in quiltery quiltery-render; do
    header="^\.TH \"$page\" \"1\" \"$released\" \"Quiltery 1\.0\" \"Quiltery manual\"\$"
    zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "$header" ||
        fail "$page(1) header: $(zcat "$root/usr/share/man/man1/$page.1.gz" | grep '^\.TH')"
done
# The pages say what the programs do: a 32-bit BMP, a plus as the mark, no
# markup left over (scdoc leaves _H_ when an underline follows a bold run),
# and the sections a reader looks for.
for page in quiltery quiltery-render; do
    text=$(zcat "$root/usr/share/man/man1/$page.1.gz")
    # (An underscore inside a name, as in QT_QPA_PLATFORM, is no markup.)
    leftover='24-bit|black cross|black squares|(^|[^A-Za-z])_[A-Z]+_'
    if grep -Eq "$leftover" <<< "$text"; then fail "$page(1) says: $(grep -E "$leftover" <<< "$text")"; fi
    for section in OPTIONS FILES ENVIRONMENT 'EXIT STATUS' EXAMPLES; do
        [ "$page" = quiltery-render ] && [ "$section" = FILES ] && continue
        grep -q "^\.SH \"$section\"\|^\.SH $section" <<< "$text" || fail "$page(1) has no $section"
    done
done
[ -z "$(desktop-file-validate "$root/usr/share/applications/quiltery.desktop")" ] || fail "desktop-file-validate"
appstreamcli validate --pedantic --no-net "$root/usr/share/metainfo/org.quiltery.quiltery.metainfo.xml" > "$work/appstream.log" ||
    { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }
# Every tag lintian has, informational and pedantic ones included, fails.
lintian --pedantic -I "$deb" > "$work/lintian.log" 2>&1 || true
if grep -Eq '^[EWIPXO]: ' "$work/lintian.log"; then cat "$work/lintian.log" >&2; fail "lintian reports tags"; fi

# No run path in the programs, installed or in the build tree: an empty entry
# is the current folder, from which a library of the right name would load.
for program in "$root/usr/bin/quiltery" "$root/usr/bin/quiltery-render" \
    "$build/src/window/quiltery" "$build/src/render/quiltery-render"; do
    if readelf -d "$program" | grep -Eq '\((RUNPATH|RPATH)\)'; then
        readelf -d "$program" | grep -E 'RUNPATH|RPATH' >&2
        fail "$program has a run path"
    fi
done

version=$("$root/usr/bin/quiltery-render" --version)
[ "$version" = "quiltery-render 1.0" ] || fail "--version says: $version"
printf '50,50,#FF0000\r\n10,10,#0000FF,0.5\r\n' | "$root/usr/bin/quiltery-render" --size 10x10 -o "$work/out.bmp"
# 54 header bytes and a hundred pixels of 4 bytes.
[ "$(head -c 2 "$work/out.bmp")" = "BM" ] && [ "$(stat -c %s "$work/out.bmp")" -eq 454 ] || fail "the unpacked renderer's picture"
# The README's command works on the example seeds the package ships.
"$root/usr/bin/quiltery-render" -o "$work/quilt.png" "$root/usr/share/doc/quiltery/examples/seeds.txt" ||
    fail "the unpacked renderer on the unpacked examples"
[ "$(head -c 4 "$work/quilt.png" | tail -c 3)" = "PNG" ] || fail "the examples' picture"
echo "package ok: $(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version)"
