/*
 * Holds the catalogue page's CSS and its one script as raw string constants that the page
 * generator embeds as they stand. The script parses the embedded JSON once and keeps a sortable
 * copy of the rows. It rebuilds the whole table body as HTML on every sort, filter change or
 * "more" click. The sort column, the sort direction and the row limit live in closure variables
 * that all its handlers share. The first sort runs before the first render, so tracks that need a
 * listen lead the table on load.
 */
#pragma once

// The catalogue page's style and its one script (see CatalogueHtml.h). The script reads the
// rows from the JSON in #tracks-data: [index, status, album (index into "albums", -1: none),
// input, in LUFS, out LUFS, LRA in, LRA out, true peak, leveler gain, limiter, warning,
// listen reasons, curve].

namespace ondrel::render::catalogue
{

// The rules rely on colour custom properties such as --text, --area, --output and --reduction,
// which the page must define elsewhere. The sort arrows come from the aria-sort attribute that the
// script sets on the clicked header. Printing hides the filters and shrinks the table text.
inline constexpr const char* style = R"(
body{max-width:1440px}
.overview{display:flex;flex-wrap:wrap;gap:8px 28px;margin:0;padding:0;list-style:none}
.overview b{display:block;font-size:20px;color:var(--text)}
.overview li{color:var(--text-dim)}
.charts{display:flex;flex-wrap:wrap;gap:12px 28px}
.chart{flex:1 1 300px;max-width:360px}
.chart svg{display:block;width:100%;height:auto}
.chart .bar{fill:var(--output)}
.chart .axis{stroke:var(--grid-strong)}
.chart text{fill:var(--text-dim);font-size:11px}
.rules{color:var(--text-dim)}
.filters{display:flex;flex-wrap:wrap;gap:8px 16px;align-items:center;margin:4px 0 10px}
.filters select,.filters input{background:var(--area);color:var(--text);border:1px solid var(--panel-edge);border-radius:4px;padding:3px 6px;font:inherit}
#tracks{width:100%;font-size:13px}
#more{margin:8px 0;font:inherit}
#tracks th{cursor:pointer;user-select:none}
#tracks th[aria-sort=ascending]::after{content:" \25B2"}
#tracks th[aria-sort=descending]::after{content:" \25BC"}
#tracks td.name{white-space:normal;overflow-wrap:anywhere;text-align:left;min-width:220px}
#tracks td.album{white-space:normal;overflow-wrap:anywhere;text-align:left;min-width:140px}
#tracks td.why{color:var(--reduction);white-space:normal;text-align:left}
#tracks td.text{text-align:left}
#tracks td.warn{text-align:left;white-space:normal;overflow-wrap:anywhere;min-width:160px}
#tracks tbody tr:nth-child(even){background:var(--area)}
svg.spark{display:block}
svg.spark path{fill:none;stroke:var(--output);stroke-width:1.2}
@media print{.filters{display:none}#tracks{font-size:8pt}}
)";

// With no column chosen, rows with listen reasons come first, then rows by index. A clicked column
// sorts ascending, and a second click on it flips the direction. Null or empty values sort after
// the rest in either direction, and ties fall back to index. The album column compares names, not
// indices. The sparkline maps v to y = 1 + 16·clamp(-v/40), so -20 lands at y 9, and a null value
// lifts the pen. A filter change resets the limit to pageRows, sorting keeps it, and "more" lifts
// it to Infinity.
inline constexpr const char* script = R"(
(function () {
"use strict";
var data = JSON.parse(document.getElementById("tracks-data").textContent);
var rows = data.rows, albums = data.albums;
var body = document.getElementById("tracks-body"), shown = document.getElementById("shown");
var byStatus = document.getElementById("by-status"), byAlbum = document.getElementById("by-album"), byText = document.getElementById("by-text");
var heads = document.querySelectorAll("#tracks th[data-col]");
var sortCol = -1, sortDir = 1;
var order = rows.slice();
function esc(s) { return String(s).replace(/[&<>"']/g, function (c) { return "&#" + c.charCodeAt(0) + ";"; }); }
function num(v, d) { return v === null ? "\u2013" : (v > 0 && d < 2 ? "+" : "") + v.toFixed(d); }
function fig(v) { return v === null ? "\u2013" : v.toFixed(2); }
function spark(p) {
  if (!p || !p.length) return "";
  var d = "", pen = false, step = 78 / Math.max(1, p.length - 1);
  for (var i = 0; i < p.length; ++i) {
    if (p[i] === null) { pen = false; continue; }
    var y = 1 + 16 * Math.min(1, Math.max(0, -p[i] / 40));
    d += (pen ? "L" : "M") + (1 + i * step).toFixed(1) + " " + y.toFixed(1);
    pen = true;
  }
  return '<svg class="spark" viewBox="0 0 80 18" width="80" height="18"><path d="' + d + '"/></svg>';
}
function row(r) {
  return "<tr" + (r[12] ? ' class="listen"' : "") + "><td class=\"why\">" + esc(r[12]) + "</td><td>" + (r[0] + 1) + "</td><td class=\"text\">" + esc(r[1])
    + "</td><td class=\"album\">" + (r[2] < 0 ? "" : esc(albums[r[2]])) + "</td><td class=\"name\">" + esc(r[3]) + "</td><td>" + fig(r[4])
    + "</td><td>" + fig(r[5]) + "</td><td>" + fig(r[6]) + "</td><td>" + fig(r[7]) + "</td><td>" + fig(r[8]) + "</td><td>" + num(r[9], 1)
    + "</td><td>" + fig(r[10]) + "</td><td class=\"warn\">" + esc(r[11]) + "</td><td>" + spark(r[13]) + "</td></tr>";
}
function compare(a, b) {
  if (sortCol < 0) return (b[12] ? 1 : 0) - (a[12] ? 1 : 0) || a[0] - b[0];
  var x = a[sortCol], y = b[sortCol];
  if (sortCol === 2) { x = x < 0 ? null : albums[x]; y = y < 0 ? null : albums[y]; }
  if (x === "" ) x = null;
  if (y === "") y = null;
  if (x === null || y === null) return (x === null) - (y === null) || a[0] - b[0];
  return (x < y ? -1 : x > y ? 1 : 0) * sortDir || a[0] - b[0];
}
function keep(r) {
  var s = byStatus.value, al = byAlbum.value, t = byText.value.toLowerCase();
  if (s === "listen" ? !r[12] : s && r[1] !== s) return false;
  if (al !== "" && String(r[2]) !== al) return false;
  if (t && (r[3] + "\n" + (r[2] < 0 ? "" : albums[r[2]]) + "\n" + r[11] + "\n" + r[12]).toLowerCase().indexOf(t) < 0) return false;
  return true;
}
var pageRows = data.pageRows, limit = pageRows, more = document.getElementById("more");
function show() {
  var html = [], n = 0;
  for (var i = 0; i < order.length; ++i) if (keep(order[i])) { if (n < limit) html.push(row(order[i])); ++n; }
  body.innerHTML = html.join("");
  shown.textContent = (n > limit ? limit + " of " + n + " matching, " : n + " of ") + rows.length + " tracks shown";
  more.hidden = n <= limit;
}
more.addEventListener("click", function () { limit = Infinity; show(); });
function sortBy(th) {
  var col = Number(th.getAttribute("data-col"));
  sortDir = col === sortCol ? -sortDir : 1;
  sortCol = col;
  for (var i = 0; i < heads.length; ++i) heads[i].removeAttribute("aria-sort");
  th.setAttribute("aria-sort", sortDir > 0 ? "ascending" : "descending");
  order.sort(compare);
  show();
}
for (var i = 0; i < heads.length; ++i) heads[i].addEventListener("click", function (e) { sortBy(e.currentTarget); });
function refilter() { limit = pageRows; show(); }
byStatus.addEventListener("change", refilter);
byAlbum.addEventListener("change", refilter);
byText.addEventListener("input", refilter);
order.sort(compare);
show();
})();
)";

} // namespace ondrel::render::catalogue
