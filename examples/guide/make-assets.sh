#!/usr/bin/env bash
# Remakes the pictures, icons and the PDF of the sample guide (ImageMagick and python3).
# The results are kept in the repository, so building the guide needs neither.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

# Custom icons: 16 x 16 Windows bitmaps; the bottom-left pixel's colour is transparent.
convert -size 16x16 xc:magenta -fill '#f2b705' -stroke '#a67c00' \
  -draw 'polygon 8,1 10,6 15,6 11,9 13,15 8,11 3,15 5,9 1,6 6,6' BMP3:icons/1.bmp
convert -size 16x16 xc:magenta -fill '#3a7bd5' -stroke '#1d4e89' \
  -draw 'roundrectangle 1,3 14,13 2,2' -fill white -stroke none \
  -draw 'rectangle 3,5 12,6' -draw 'rectangle 3,8 10,9' -draw 'rectangle 3,11 8,11' BMP3:icons/2.bmp
convert -size 16x16 xc:magenta -fill '#2e9e44' -stroke '#1b5e28' \
  -draw 'circle 8,8 8,2' -fill white -stroke none -draw 'rectangle 7,4 9,12' \
  -draw 'rectangle 4,7 12,9' BMP3:icons/3.bmp

# The logo: a small tree of three nodes, used in the welcome note and the web page.
convert -size 48x48 xc:none -stroke '#306498' -strokewidth 3 \
  -draw 'line 14,12 14,36' -draw 'line 14,24 34,24' -draw 'line 14,36 34,36' \
  -fill '#3a7bd5' -stroke none -draw 'circle 14,12 14,6' \
  -fill '#2e9e44' -draw 'circle 36,24 36,19' -fill '#f2b705' -draw 'circle 36,36 36,31' \
  web/logo.png

# Album pictures and a banner: gradients with a few shapes, nothing borrowed.
convert -size 480x320 gradient:'#ffb347'-'#5b2a86' -fill '#ffe066' -draw 'circle 240,230 240,180' \
  -fill '#2b1a3d' -draw 'rectangle 0,250 480,320' -quality 85 album/sunset.jpg
convert -size 480x320 gradient:'#bfe6ff'-'#e8f5e9' -fill '#2e7d32' \
  -draw 'polygon 60,300 120,120 180,300' -draw 'polygon 160,300 230,80 300,300' \
  -draw 'polygon 280,300 350,140 420,300' -fill '#5d4037' -draw 'rectangle 0,295 480,320' \
  -quality 85 album/forest.jpg
convert -size 640x90 gradient:'#306498'-'#3a7bd5' web/banner.jpg
convert -size 320x200 xc:'#eceff1' -fill '#306498' -draw 'rectangle 0,0 320,22' \
  -fill white -draw 'rectangle 6,30 110,194' -fill '#cfd8dc' \
  -draw 'rectangle 14,40 100,48' -draw 'rectangle 24,56 100,64' -draw 'rectangle 24,72 90,80' \
  -fill white -draw 'rectangle 118,30 314,140' -draw 'rectangle 118,148 314,194' \
  -fill '#90a4ae' -draw 'rectangle 126,40 300,46' -draw 'rectangle 126,54 280,60' \
  -draw 'rectangle 126,68 296,74' files/screenshot.png

python3 make-pdf.py files/arbora-tour.pdf
