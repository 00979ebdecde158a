/*
 * Produces the style sheet shared by the report pages: the plot palette's custom properties in
 * :root, then the page rules that use them. The rules cover layout, tables, notes and every class
 * of the SVG plots. For print, they switch the palette to fixed light colours, set A4 pages with
 * 12 mm margins, and start each track section after the first, and the albums section, on a new
 * page. The stylesheet is inlined into each page, which fits a policy that permits only inline
 * style.
 */
#include "render/report/HtmlStyle.h"

#include "render/report/SvgPlot.h"

namespace ondrel::render::html
{

namespace
{
    // a system font stack: the page loads nothing
    constexpr auto page = R"(
*{box-sizing:border-box}
body{margin:0 auto;max-width:1100px;padding:24px;background:var(--background);color:var(--text);
font:14px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,"Noto Sans","DejaVu Sans",sans-serif}
h1{font-size:22px;margin:0}
h2{font-size:17px;margin:0 0 2px;overflow-wrap:anywhere}
h3{font-size:14px;margin:14px 0 6px;color:var(--text-dim);text-transform:uppercase;letter-spacing:.06em}
header{margin-bottom:18px}
.made,.meta{color:var(--text-dim);margin:2px 0}
section{background:var(--panel);border:1px solid var(--panel-edge);border-radius:6px;padding:14px 18px;margin:0 0 18px}
.tables{display:flex;flex-wrap:wrap;align-items:flex-start;gap:12px 36px}
table{border-collapse:collapse;font-variant-numeric:tabular-nums}
th,td{padding:2px 10px 2px 0;text-align:right;white-space:nowrap}
th:first-child,td:first-child{text-align:left}
thead th{color:var(--text-dim);font-weight:normal;border-bottom:1px solid var(--grid-strong)}
.note{border-left:4px solid var(--output);padding:4px 10px;margin:8px 0;overflow-wrap:anywhere}
.note.warning{border-color:var(--reduction)}
figure{margin:10px 0 0}
ul{margin:4px 0;padding-left:20px}
li{overflow-wrap:anywhere}
footer{color:var(--text-dim);font-size:12px}
svg.plot{display:block;width:100%;height:auto;font-family:ui-monospace,"DejaVu Sans Mono","Liberation Mono",monospace}
.plot text{fill:var(--text-dim);font-size:13px}
.plot .heading{fill:var(--text);font-size:15px;font-weight:600}
.plot .legend-text{fill:var(--text)}
.plot .note{fill:var(--text-dim);font-size:15px}
.plot .panel{fill:var(--panel);stroke:var(--panel-edge)}
.plot .area{fill:var(--area)}
.plot .frame{fill:none;stroke:var(--grid-strong)}
.plot .grid{stroke:var(--grid)}
.plot .grid.zero{stroke:var(--grid-strong)}
.plot .series{fill:none;stroke-linejoin:round;stroke-linecap:round}
.plot .series.input{stroke:var(--input);stroke-width:1.8}
.plot .series.output{stroke:var(--output);stroke-width:2.2}
.plot .series.leveler{stroke:var(--leveler);stroke-width:2}
.plot .series.reduction{stroke:var(--reduction);stroke-width:1.5}
.plot .fill.leveler{fill:var(--leveler);fill-opacity:.16}
.plot .fill.reduction{fill:var(--reduction);fill-opacity:.35}
.plot .integrated{stroke-dasharray:6 5;stroke-width:1.2;stroke-opacity:.8}
.plot .legend{stroke-width:3}
.plot .legend.integrated{stroke-width:1.5;stroke-opacity:1}
.plot .leader{stroke-width:1.2;stroke-opacity:.8}
.plot .label{fill:var(--area)}
.plot :is(line,rect).input{stroke:var(--input)}
.plot :is(line,rect).output{stroke:var(--output)}
.plot :is(line,rect).leveler{stroke:var(--leveler)}
.plot line.dim{stroke:var(--text-dim)}
.plot .label-text{font-size:11px}
.plot .label-text.input{fill:var(--input)}
.plot .label-text.output{fill:var(--output)}
.plot .label-text.leveler{fill:var(--leveler)}
@page{size:A4;margin:12mm}
@media print{
:root{--background:#fff;--panel:#fff;--panel-edge:#bbb;--area:#fafafa;--grid:#e2e2e2;--grid-strong:#a8a8a8;
--text:#111;--text-dim:#555;--input:#2f6fad;--output:#d9730d;--leveler:#3f8f3a;--reduction:#c62f20}
body{max-width:none;padding:0;font-size:10pt}
header{margin-bottom:8px}
section{border:none;padding:0;margin:0 0 10px;break-inside:avoid}
section.track~section.track{break-before:page}
section.albums{break-before:page}
}
)";
} // namespace

juce::String styleSheet()
{
    // The palette's :root comes first, so the print block's :root in page, equal in specificity
    // but later, overrides it when printing.
    return ":root{" + plot::svgPaletteProperties() + "}" + page;
}

} // namespace ondrel::render::html
