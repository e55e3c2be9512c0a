#!/usr/bin/env bash
# Graphs and printing on a virtual X server, driven with xdotool as a user would:
#   - a GRAPH typed into the input window opens a window with the graph (also saved as
#     encapsulated PostScript, for comparing the two pictures);
#   - Ctrl+C in the graph window puts image/png and an enhanced metafile on the clipboard;
#   - Show As B+W from the context menu draws in black and white, Tile Vertical resizes the
#     window and it draws again;
#   - Ctrl+P prints the graph (to PDF files: VOSK_PRINT_TO_PDF) on paper of 8.5 by 11.5
#     inches at 600 dpi with a quarter inch unprintable all round, 4800 by 6600 printable:
#     the graph takes its top 4800 by 3840;
#   - Ctrl+P in a text window prints it with the footer; pages 3 to 5 of a 10-page text
#     give three pages;
#   - lines written to the PRINTER unit print with a page per CNT(PAGE), no empty last one.
# Usage: graphs_on_x.sh <vosk> <work folder> [<folder for screenshots>]
# Exit status 77 (skipped) without Xvfb, xdotool, xclip or poppler's tools.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
X_SESSION_TOOLS="xclip pdfinfo pdftotext pdftoppm"
source "$here/x_session.sh" "$@"
cp "$here/../graphics/graph_files/quarterly.csv" .
printf 'PRINTPAPER=8.5x11.5in\nPRINTORIENT=1\n' >prefs

pages() { pdfinfo "$1" | awk '/^Pages:/ {print $2}'; }

# ---- a graph in its window, copied, in black and white, resized, printed ----
export VOSK_PRINT_TO_PDF=$work/graph*.pdf
start
line 'calendar(q) 1995:1'
line 'allocate 2004:4'
line 'open data quarterly.csv'
line 'data(format=cdf,org=columns) / gdp cons inv'
line 'set recession = t>=21.and.t<=26'
line 'gsave(format=por) "shot*.eps"'
line "graph(header='Output and spending',key=upright,shade=recession) 3"
line '# gdp'
line '# cons'
line '# inv'
waitfile shot1.eps
keys_in 'Output and spending'
shot graph_colour
if command -v gs >/dev/null && [ -n "$shots" ]; then
  gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -r150 -dTextAlphaBits=4 \
     -sOutputFile="$shots/graph_eps.png" shot1.eps
fi

# The graph window is active: Ctrl+C copies the graph.
xdotool key ctrl+c
offers() { xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx "$1"; }
waitfor "the clipboard never offered image/png" offers image/png
targets=$(xclip -selection clipboard -t TARGETS -o)
grep -qx 'image/png' <<<"$targets" || fail "no image/png among: $targets"
grep -qx 'image/x-emf' <<<"$targets" || fail "no image/x-emf among: $targets"
xclip -selection clipboard -t image/x-emf -o >clip.emf
[ "$(od -An -tx1 -j40 -N4 clip.emf | tr -d ' ')" = "20454d46" ] || fail "the clipboard's metafile has no EMF signature"
xclip -selection clipboard -t image/png -o >clip.png
[ "$(od -An -c -j1 -N3 clip.png | tr -d ' ')" = "PNG" ] || fail "the clipboard's image is no PNG"

# The context menu's last item: Show As B+W.
geometry=$(xdotool getwindowgeometry --shell "$frame")
eval "$geometry"
xdotool mousemove $((X + 300)) $((Y + 250)) click 3
menus 1
xdotool key Up Return
nomenus
shot graph_bw

# Tile Vertical (Window menu) resizes the windows; the graph draws again in its new size.
xdotool key alt+w
menus 1
xdotool key v
nomenus
shot graph_tiled

# Print the graph (the right one of the two windows): one page.
xdotool mousemove $((X + 900)) $((Y + 300)) click 1
keys_in 'Output and spending'
xdotool key ctrl+p
waitfile graph1.pdf
[ "$(pages graph1.pdf)" = 1 ] || fail "graph1.pdf has $(pages graph1.pdf) pages"
pdfinfo graph1.pdf | grep -q 'Page size: *612 x 828 pts' || fail "graph1.pdf: $(pdfinfo graph1.pdf | grep 'Page size')"
pdftoppm -r 60 -png graph1.pdf graph_page
pdftotext graph1.pdf - | grep -q 'Output and spending' || fail "graph1.pdf lacks the header"
pdftotext graph1.pdf - | grep -q 'Printed: .* Page 1 of document' || fail "graph1.pdf lacks the footer"
[ -n "$shots" ] && cp graph_page-1.png "$shots/graph_printed.png"
# At 60 dpi the printable area starts 15 pixels in; the graph, 480 by 384 pixels, lies at
# its top (the footer at the bottom of the page left aside).
if convert -version >/dev/null 2>&1; then
  box=$(convert graph_page-1.png -crop 510x600+0+0 +repage -format '%@' info:)
  IFS='x+' read -r bw bh bx by <<<"$box"
  ((bx >= 15 && by >= 15 && bx + bw <= 496 && by + bh <= 400 && by + bh >= 370 && bw >= 400)) ||
    fail "the printed graph covers $box"
fi
stop

# ---- a text window printed whole, and pages 3 to 5 of a longer one ----
for i in $(seq 1 700); do echo "* line $i of the program"; done >long.vkp
export VOSK_PRINT_TO_PDF=$work/text*.pdf
start long.vkp
xdotool key ctrl+p
waitfile text1.pdf
all=$(pages text1.pdf)
[ "$all" -ge 10 ] || fail "the long text printed on $all pages"
pdftotext -f 2 -l 2 text1.pdf - | grep -q 'Printed: .* Page 2 of document' || fail "page 2 has no footer"
stop
export VOSK_PRINT_PAGES=3-5 VOSK_PRINT_TO_PDF=$work/range*.pdf
start long.vkp
xdotool key ctrl+p
waitfile range1.pdf
[ "$(pages range1.pdf)" = 3 ] || fail "pages 3-5 printed as $(pages range1.pdf) pages"
for n in 1 2 3; do
  pdftotext -f $n -l $n range1.pdf - | grep -q "Page $((n + 2)) of document" || fail "printed page $n is not page $((n + 2))"
done
pdftoppm -r 40 -png -f 1 -l 1 range1.pdf range
[ -n "$shots" ] && cp range-1.png "$shots/text_page3.png"
unset VOSK_PRINT_PAGES
stop

# ---- the PRINTER unit: a page for each CNT(PAGE), none after the last ----
export VOSK_PRINT_TO_PDF=$work/unit*.pdf
start
line 'change output printer'
line "display 'first page'"
line 'cnt(page)'
line "display 'second page'"
line 'cnt(page)'
line 'change output screen'
waitfile unit1.pdf
[ "$(pages unit1.pdf)" = 2 ] || fail "the PRINTER unit printed $(pages unit1.pdf) pages"
pdftotext -f 1 -l 1 unit1.pdf - | grep -q 'first page' || fail "page 1 of the PRINTER unit"
pdftotext -f 2 -l 2 unit1.pdf - | grep -q 'second page' || fail "page 2 of the PRINTER unit"
stop
echo "graphs showed, copied and printed; text windows and the PRINTER unit printed"
