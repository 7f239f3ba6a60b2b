#!/usr/bin/env bash
# Makes docs/vector-cells.png from examples/seeds.txt: the raster picture
# (BMP), the vector cells (SVG) rasterised by rsvg-convert at the same size,
# and a part of the same SVG rasterised at 4000 px wide, where the arcs stay
# smooth and neighbours meet without a seam. Run after scripts/setup.sh.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
render="$root/build/src/render/quiltery-render"
[ -x "$render" ] || { echo "build first: bash scripts/setup.sh run" >&2; exit 1; }

source "$root/scripts/packages.sh"
install_packages imagemagick librsvg2-bin

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

common=(--size 510x622 --dots --random-seed 1 "$root/examples/seeds.txt")
"$render" -o "$work/raster.bmp" "${common[@]}"
"$render" -o "$work/cells.svg" "${common[@]}"
rsvg-convert -w 510 -h 622 "$work/cells.svg" -o "$work/cells.png"
rsvg-convert -w 4000 -h 4879 "$work/cells.svg" -o "$work/large.png"
# Around the point where three cells meet below the middle.
convert "$work/large.png" -crop 510x622+2043+2983 +repage "$work/detail.png"
convert "$work/raster.bmp" -size 12x622 xc:white "$work/cells.png" -size 12x622 xc:white "$work/detail.png" \
    +append "$root/docs/vector-cells.png"
echo "wrote docs/vector-cells.png"
