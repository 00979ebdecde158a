// The catalogue page (ondrel-render --summarise ... --html) in Chromium, driven by
// puppeteer-core: it loads from file:// and asks for nothing else, its script runs
// under the page's own policy, names stay text, the charts have their bars, the
// table sorts and filters when clicked, and a big catalogue paints in time.
// usage: node catalogue-page.test.js SMALL.html RENDERED.html BIG.html BIG_TRACKS
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");

const [smallPage, renderedPage, bigPage, bigTracks] = process.argv.slice(2);
const firstPaintBoundMs = 5000;
let failures = 0;

function check(condition, message) {
  if (!condition) {
    console.log("FAIL: " + message);
    ++failures;
  }
}

function same(actual, expected, message) {
  check(JSON.stringify(actual) === JSON.stringify(expected), message + ": " + JSON.stringify(actual) + ", expected " + JSON.stringify(expected));
}

/** Opens the page with every request but the document refused and counted, and every dialog and console error counted. */
async function open(browser, file) {
  const page = await browser.newPage();
  const url = "file://" + path.resolve(file);
  const strays = [];
  await page.setRequestInterception(true);
  page.on("request", (request) => {
    if (request.url() === url) return request.continue();
    strays.push(request.url());
    request.abort();
  });
  page.on("dialog", (dialog) => { strays.push("dialog " + dialog.message()); dialog.dismiss(); });
  page.on("console", (message) => { if (message.type() === "error") strays.push("console: " + message.text()); });
  page.on("pageerror", (error) => strays.push("error: " + error.message));
  await page.goto(url, { waitUntil: "load", timeout: 60000 });
  return { page, strays };
}

const column = (page, heading) => page.$$eval("#tracks tbody tr", (rows, col) => rows.map((r) => r.cells[col].textContent), heading);
const trackNumbers = (page) => column(page, 1).then((cells) => cells.map(Number));

async function clickHeading(page, text) {
  const headings = await page.$$("#tracks th");
  for (const h of headings) if ((await h.evaluate((e) => e.textContent)) === text) return h.click();
  throw new Error("no heading " + text);
}

async function smallCatalogue(browser) {
  const { page, strays } = await open(browser, smallPage);

  same(await page.$$eval(".chart svg", (charts) => charts.map((c) => c.querySelectorAll("rect.bar").length)), [8, 6, 8],
       "bars of the loudness, true peak and range-change charts");
  // the tracks that need a listen first (failed, damaged, limited, range collapsed), then the rest in order
  same(await trackNumbers(page), [2, 3, 4, 5, 1, 6, 7], "first order");
  same(await page.$$eval("#tracks tbody tr.listen", (rows) => rows.length), 4, "tracks that need a listen");
  same(await page.$$eval("svg.spark", (s) => s.length), 5, "curves (the failed track and one without a series have none)");

  // names, albums and errors with markup are text: no element made from them
  const names = await column(page, 4);
  check(names.includes("A/<script>alert(1)</script>.wav"), "the name with markup is not shown as text: " + names);
  check(names.includes("B/</script><script>alert(2)</script>.wav"), "the name that closes a script is not shown as text");
  same(await page.$$eval("#tracks tbody script, #tracks tbody img, #tracks tbody b", (e) => e.length), 0, "elements from names");
  same(await page.$$eval("#by-album option", (o) => o.map((e) => e.textContent)), ["all", "A <b>bold</b> & 'quoted'", "B"], "album choices");

  await clickHeading(page, "out LUFS");
  same(await trackNumbers(page), [3, 1, 6, 2, 7, 4, 5], "sorted by output loudness, up");
  await clickHeading(page, "out LUFS");
  same(await trackNumbers(page), [4, 7, 2, 6, 1, 3, 5], "sorted by output loudness, down (the failed track last)");
  await clickHeading(page, "#");
  same(await trackNumbers(page), [1, 2, 3, 4, 5, 6, 7], "sorted by place");

  await page.select("#by-status", "failed");
  same(await trackNumbers(page), [5], "only the failed track");
  await page.select("#by-status", "listen");
  same(await trackNumbers(page), [2, 3, 4, 5], "only the tracks that need a listen");
  await page.select("#by-status", "");
  await page.select("#by-album", "1");
  same(await trackNumbers(page), [7], "only album B");
  await page.select("#by-album", "");
  await page.type("#by-text", "<script>");
  same(await trackNumbers(page), [1, 7], "found by text");
  same(await page.$eval("#shown", (e) => e.textContent), "2 of 7 tracks shown", "the count shown");

  same(strays, [], "requests, dialogs or errors of the small catalogue");
  await page.close();
}

async function renderedCatalogue(browser) {
  const { page, strays } = await open(browser, renderedPage);
  same(await page.$$eval("#tracks tbody tr", (rows) => rows.length), 2, "rows of the rendered batch");
  same(await page.$$eval("svg.spark path", (p) => p.filter((e) => e.getAttribute("d").length > 10).length), 2, "curves of the rendered batch");
  check((await column(page, 4)).some((n) => n.includes("\ufffd")), "invalid bytes are not shown as U+FFFD");
  same(strays, [], "requests, dialogs or errors of the rendered batch");
  await page.close();
}

async function bigCatalogue(browser) {
  const { page, strays } = await open(browser, bigPage);
  await page.waitForFunction(() => performance.getEntriesByName("first-contentful-paint").length > 0, { timeout: 30000 });
  const paint = await page.evaluate(() => {
    const entry = performance.getEntriesByName("first-contentful-paint")[0];
    return { firstPaint: entry ? entry.startTime : null, loaded: performance.getEntriesByType("navigation")[0].loadEventEnd };
  });
  same(await page.$$eval("#tracks tbody tr", (rows) => rows.length), Math.min(500, Number(bigTracks)), "rows of the big catalogue at first");
  await page.click("#more");
  same(await page.$$eval("#tracks tbody tr", (rows) => rows.length), Number(bigTracks), "rows of the big catalogue, every one shown");
  const size = fs.statSync(bigPage).size;
  console.log(`big catalogue: ${bigTracks} tracks, ${(size / 1e6).toFixed(1)} MB, first paint ${Math.round(paint.firstPaint)} ms, loaded ${Math.round(paint.loaded)} ms`);
  check(paint.firstPaint !== null && paint.firstPaint < firstPaintBoundMs, `first paint after ${paint.firstPaint} ms, more than ${firstPaintBoundMs}`);
  same(strays, [], "requests, dialogs or errors of the big catalogue");
  await page.close();
}

(async () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "ondrel-chromium-"));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile],
  });
  try {
    await smallCatalogue(browser);
    await renderedCatalogue(browser);
    await bigCatalogue(browser);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(failures === 0 ? "catalogue page: all checks passed" : failures + " checks failed");
  process.exit(failures === 0 ? 0 : 1);
})().catch((error) => {
  console.log("FAIL: " + error.stack);
  process.exit(1);
});
