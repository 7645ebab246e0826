#!/usr/bin/env bash
# Regenerates Tintwell's raster art from the sources in this folder:
#   tintwell.svg   -> tintwell-32.png  (32x32, indexed, 16-colour palette)
#                  -> tintwell-48.png  (48x48, truecolour with alpha)
#                  -> tintwell-64.png, tintwell-128.png (truecolour with alpha)
#   the icon PNGs  -> tintwell-icon.netwm (all four as the X11 window icon
#                     property holds them: the window icon, with no decoding)
#   (logo below)   -> about-logo.bmp   (200x100, 24 bits per pixel)
#                  -> about-logo@2x.png (400x200, truecolour, for screens scaled by two)
# Not run by the build: the generated files are committed.
# Needs: ImageMagick 6 (convert), rsvg-convert (Debian: librsvg2-bin), python3,
#        the Liberation Sans Bold font (Debian: fonts-liberation2).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$here"

for tool in convert rsvg-convert fc-list; do
    command -v "$tool" >/dev/null || { echo "make-art.sh: '$tool' not found" >&2; exit 1; }
done
[ -n "$(fc-list 'Liberation Sans:style=Bold' family)" ] \
    || { echo "make-art.sh: Liberation Sans Bold not installed (fonts-liberation2)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# ---------------------------------------------------- 64x64 and 128x128
# For screens scaled 2x and up, so the window icon is never a bitmap scaled up.
for size in 64 128; do
    rsvg-convert -w $size -h $size tintwell.svg -o "$tmp/icon$size.png"
    convert "$tmp/icon$size.png" -strip PNG32:tintwell-$size.png
done

# ---------------------------------------------------------------- 48x48
# At 48 px the 1-unit rim would fall on half pixels; widen it to exactly
# 2 px (4/3 unit) for this size so it stays sharp.
sed '/id="face"/c\  <rect id="face" x="1.3333" y="1.3333" width="29.3333" height="29.3333" rx="3.6667" ry="3.6667" fill="#000000"/>' \
    tintwell.svg > "$tmp/icon48.svg"
rsvg-convert -w 48 -h 48 "$tmp/icon48.svg" -o "$tmp/icon48.png"
convert "$tmp/icon48.png" -strip PNG32:tintwell-48.png

# ---------------------------------------------------------------- 32x32
# The 16 colours: transparent plus the classic full- and half-intensity
# colours.  Half-intensity colours serve as the smoothing between a bright
# disc or the white brackets and the black face.
convert -size 1x1 xc:none \
    xc:'#000000' xc:'#808080' xc:'#c0c0c0' xc:'#ffffff' \
    xc:'#ff0000' xc:'#800000' xc:'#00ff00' xc:'#008000' \
    xc:'#0000ff' xc:'#000080' xc:'#ffff00' xc:'#808000' \
    xc:'#00ffff' xc:'#008080' xc:'#ff00ff' \
    +append "$tmp/palette.png"

# Smooth render (for the outer edges) and hard-edged render (for the
# boundaries between colours inside the discs, which must stay pure).
rsvg-convert -w 32 -h 32 tintwell.svg -o "$tmp/smooth.png"
sed 's/<svg /<svg shape-rendering="crispEdges" /' tintwell.svg > "$tmp/crisp.svg"
rsvg-convert -w 32 -h 32 "$tmp/crisp.svg" -o "$tmp/crisp.png"

convert "$tmp/crisp.png" -alpha off "$tmp/crisp-rgb.png"
convert "$tmp/smooth.png" -background black -alpha remove -alpha off "$tmp/smooth-rgb.png"
# Where the hard render is black take the smooth pixel; elsewhere keep the
# hard colour, dimmed by how much of the pixel the smooth render covers.
convert "$tmp/crisp-rgb.png" "$tmp/smooth-rgb.png" \
    -fx 'mc=max(u.r,max(u.g,u.b)); ma=max(v.r,max(v.g,v.b)); mc<0.02 ? v : u*min(1,ma/mc)' \
    "$tmp/mixed.png"
convert "$tmp/smooth.png" -alpha extract -threshold 50% "$tmp/mask.png"
convert "$tmp/mixed.png" "$tmp/mask.png" -alpha off -compose CopyOpacity -composite \
    -dither None -remap "$tmp/palette.png" \
    -strip -define png:bit-depth=4 PNG8:tintwell-32.png

# ---------------------------------------------------------------- logo
# Slanted stripes in five page colours behind a black plate holding the
# icon's discs and the name in Liberation Sans Bold.
cat > "$tmp/logo.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">
  <defs><clipPath id="frame"><rect width="200" height="100"/></clipPath></defs>
  <g clip-path="url(#frame)">
    <g transform="skewX(-20)">
      <rect x="0"     y="0" width="47.2" height="100" fill="#800000"/>
      <rect x="47.2"  y="0" width="47.2" height="100" fill="#008080"/>
      <rect x="94.4"  y="0" width="47.2" height="100" fill="#00ffff"/>
      <rect x="141.6" y="0" width="47.2" height="100" fill="#ffff00"/>
      <rect x="188.8" y="0" width="47.2" height="100" fill="#ff00ff"/>
    </g>
  </g>
  <rect x="8" y="26" width="188" height="52" rx="8" ry="8" fill="#000000" opacity="0.35"/>
  <rect x="6" y="24" width="188" height="52" rx="8" ry="8" fill="#000000" stroke="#ffffff" stroke-width="2"/>
  <g transform="translate(30,50) scale(1.556) translate(-16,-16.866)">
    <circle cx="13" cy="14.268" r="6" fill="#ff0000"/>
    <circle cx="19" cy="14.268" r="6" fill="#00ff00"/>
    <circle cx="16" cy="19.464" r="6" fill="#0000ff"/>
    <path fill="#ffff00" d="M16,19.464 A6 6 0 0 0 16,9.072 A6 6 0 0 0 16,19.464 Z"/>
    <path fill="#ff00ff" d="M10,19.464 A6 6 0 0 0 19,14.268 A6 6 0 0 0 10,19.464 Z"/>
    <path fill="#00ffff" d="M13,14.268 A6 6 0 0 0 22,19.464 A6 6 0 0 0 13,14.268 Z"/>
    <path fill="#ffffff" d="M16,19.464 A6 6 0 0 0 19,14.268 A6 6 0 0 0 13,14.268 A6 6 0 0 0 16,19.464 Z"/>
  </g>
  <text x="117.5" y="63.5" text-anchor="middle" font-family="Liberation Sans"
        font-weight="bold" font-size="36" fill="#ffffff">Tintwell</text>
</svg>
SVG
rsvg-convert -w 200 -h 100 "$tmp/logo.svg" -o "$tmp/logo.png"
convert "$tmp/logo.png" -background black -alpha remove -alpha off \
    -type TrueColor BMP3:about-logo.bmp
# Drawn anew at twice the size rather than scaled up from the bitmap, so a
# screen at twice the resolution shows it as sharp.
rsvg-convert -w 400 -h 200 "$tmp/logo.svg" -o "$tmp/logo2x.png"
convert "$tmp/logo2x.png" -background black -alpha remove -alpha off \
    -type TrueColor -strip PNG24:about-logo@2x.png

# ------------------------------------------------------ X11 window icon
# The four sizes as the _NET_WM_ICON property holds them (per size: width,
# height, then ARGB pixels, each a 32-bit little-endian word, alpha not
# premultiplied), so the program sends its own bytes with no conversion.
for size in 32 48 64 128; do
    convert tintwell-$size.png -depth 8 BGRA:"$tmp/icon$size.bgra"
done
python3 - "$tmp" <<'PY'
import struct, sys
with open("tintwell-icon.netwm", "wb") as out:
    for size in (32, 48, 64, 128):
        out.write(struct.pack("<II", size, size))
        out.write(open(f"{sys.argv[1]}/icon{size}.bgra", "rb").read())
PY

echo "make-art.sh: wrote tintwell-{32,48,64,128}.png tintwell-icon.netwm about-logo.bmp about-logo@2x.png"
