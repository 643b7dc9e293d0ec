#!/bin/sh
# Renders the PNG sizes of the program icon from orvex.svg (needs rsvg-convert,
# Debian package librsvg2-bin). The PNGs are committed; run this after
# changing the picture.
set -e
cd "$(dirname "$0")"
for s in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$s" -h "$s" -o "orvex-$s.png" orvex.svg
done
