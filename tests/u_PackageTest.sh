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
    usr/share/doc/quiltery/copyright usr/share/doc/quiltery/changelog.gz; do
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

zcat "$root/usr/share/man/man1/quiltery-render.1.gz" | grep -q '^\.TH "quiltery-render" "1"' || fail "manual page header"
# The pages say what the programs do: a 32-bit BMP, a plus as the mark, no
# markup left over (scdoc leaves _H_ when an underline follows a bold run),
# and the sections a reader looks for.
for page in quiltery quiltery-render; do
    text=$(zcat "$root/usr/share/man/man1/$page.1.gz")
    if grep -Eq '24-bit|black cross|black squares|_[A-Z]+_' <<< "$text"; then fail "$page(1) says: $(grep -E '24-bit|black cross|black squares|_[A-Z]+_' <<< "$text")"; fi
    for section in OPTIONS FILES 'EXIT STATUS' EXAMPLES; do
        [ "$page" = quiltery-render ] && [ "$section" = FILES ] && continue
        grep -q "^\.SH \"$section\"\|^\.SH $section" <<< "$text" || fail "$page(1) has no $section"
    done
done
[ -z "$(desktop-file-validate "$root/usr/share/applications/quiltery.desktop")" ] || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.quiltery.quiltery.metainfo.xml" > "$work/appstream.log" ||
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
echo "package ok: $(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version)"
