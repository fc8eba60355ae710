#!/usr/bin/env bash
# Draws hicolor/<size>/olvview.png from the shapes of olvview.svg with ImageMagick (which has no
# SVG reader here). Run by hand after changing the SVG; the PNGs are committed.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 32 48 256; do mkdir -p "hicolor/${size}x${size}"; done
convert -size 256x256 xc:none \
  -fill '#2e7d32' -draw 'roundrectangle 8,8 247,247 44,44' \
  -fill '#fbfaf5' -draw 'roundrectangle 48,32 207,223 14,14' \
  -stroke '#8aa38c' -strokewidth 8 -fill none \
  -draw 'line 84,78 84,174' -draw 'line 84,126 110,126' -draw 'line 84,174 110,174' \
  -stroke none \
  -fill '#2e7d32' -draw 'roundrectangle 68,60 103,95 7,7' \
  -fill '#305f92' -draw 'roundrectangle 112,70 183,85 8,8' \
  -fill '#f2a900' -draw 'roundrectangle 106,110 137,141 7,7' \
  -fill '#305f92' -draw 'roundrectangle 146,118 189,133 8,8' \
  -fill '#c62828' -draw 'roundrectangle 106,158 137,189 7,7' \
  -fill '#305f92' -draw 'roundrectangle 146,166 189,181 8,8' \
  -strip PNG32:hicolor/256x256/olvview.png
for size in 16 32 48; do
  convert hicolor/256x256/olvview.png -filter Lanczos -resize "${size}x${size}" -strip \
    "PNG32:hicolor/${size}x${size}/olvview.png"
done
