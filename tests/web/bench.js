// What the page costs: its size; in each browser engine (engines.js) the
// time from navigation to the first frame, which shows the whole title,
// over http and from file://, in a tab that already shows a page; and in
// headless chromium how late the game's pauses end on the page's clock.
// `make bench-web`; BENCH_LOADS and BENCH_BLOCKS set how many.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const http = require('node:http');
const game = require('./page');
const { engines } = require('./engines');

const kLoads = Number(process.env.BENCH_LOADS || 20);
const kBlocks = Number(process.env.BENCH_BLOCKS || 5);
const kFirstPauseMs = 2500;

function stats(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { n: sorted.length, median: at(0.5), p90: at(0.9), max: sorted.at(-1) };
}

const ms = (x) => `${x.toFixed(1)} ms`;
const kb = (bytes) => `${(bytes / 1000).toFixed(1)} KB`;

// The title's rows as they show in each blink phase.
function titleRows() {
  const golden = game.loadGolden('title');
  const rows = (hidden) => golden.glyph.map((row, r) => row.map((g, c) => (hidden && golden.blink[r][c] === '*' ? ' ' : g)).join(''));
  return { shown: rows(false), hidden: rows(true) };
}

// The time from navigation to the page's first frame with content (its
// first-contentful-paint, which every engine gives): the canvas is first
// drawn once the program waits at the title, so that frame shows the whole
// title, as the cells say once the page has loaded. The tab shows another
// page first (from the same place), as a tab a player types the address in.
async function timeToTitle(tab, before, url, rows) {
  await tab.goto(before);
  await tab.goto(url);
  for (;;) {
    const { paint, complete } = await tab.evaluate((want) => {
      const entry = performance.getEntriesByName('first-contentful-paint')[0];
      const cells = window.pcScreen.cells();
      const complete = cells.every((row, y) => [want.shown[y], want.hidden[y]].includes(row.map((c) => c.ch).join('')));
      return { paint: entry ? entry.startTime : null, complete };
    }, rows);
    if (!complete) throw new Error('the title is not whole once the page has loaded');
    if (paint !== null) return paint;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

async function pauseErrors(browser) {
  const page = await game.openGame(browser);
  await game.waitFor(page, (s) => game.blinkPhase(s, game.loadGolden('title')) !== null, 'the title');
  await game.logWrites(page);
  await page.keyboard.press('x');
  await page.waitForFunction((n) => window.writes.filter((w) => w.block).length >= 3 * n + 1, kBlocks,
    { timeout: (kBlocks + 2) * 3000 });
  const pauses = game.blocks(await game.writes(page)).filter((b) => b.erasedAt !== null)
    .map((b) => b.erasedAt - b.drawnAt - kFirstPauseMs);
  await page.close();
  return pauses;
}

// The page and a blank one beside it, over http on a port of the system's choosing.
async function serve(dir) {
  const server = http.createServer((request, response) => {
    const name = request.url === '/blank.html' ? 'blank.html' : 'quorvantelis.html';
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    fs.createReadStream(path.join(dir, name)).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, base: `http://127.0.0.1:${server.address().port}` };
}

(async () => {
  const page = fs.readFileSync(game.pageUrl.slice('file://'.length));
  // The page's parts, as they were put in: the program with its wasm (emcc's
  // quorvantelis.js beside the page), the screen, the runs and the shell.
  const part = (file) => {
    const bytes = fs.readFileSync(file);
    return { raw: bytes.length, gzip: zlib.gzipSync(bytes, { level: 9 }).length };
  };
  const web = path.join(game.root, 'console', 'web');
  const size = {
    raw: page.length,
    gzip: zlib.gzipSync(page, { level: 9 }).length,
    parts: {
      program: part(path.join(path.dirname(game.pagePath), 'quorvantelis.js')),
      font: part(path.join(web, 'font.js')),
      screen: part(path.join(web, 'screen.js')),
      host: part(path.join(web, 'host.js')),
      shell: part(path.join(web, 'shell.html')),
    },
  };

  const dir = path.dirname(game.pagePath);
  fs.writeFileSync(path.join(dir, 'blank.html'), '<!doctype html><title>blank</title>');
  const { server, base } = await serve(dir);
  const rows = titleRows();
  const title = {};
  for (const engine of engines) {
    const missing = engine.missing();
    if (missing) { console.log(`${engine.name}: skipped (${missing})`); continue; }
    const browser = await engine.launch();
    const tab = await browser.open(`file://${dir}/blank.html`);
    title[engine.name] = {};
    for (const [scheme, from, url] of [['http', `${base}/blank.html`, `${base}/quorvantelis.html`],
                                       ['file', `file://${dir}/blank.html`, `file://${game.pagePath}`]]) {
      await timeToTitle(tab, from, url, rows);  // a first load warms the browser's caches
      const loads = [];
      for (let i = 0; i < kLoads; i++) loads.push(await timeToTitle(tab, from, url, rows));
      title[engine.name][scheme] = stats(loads);
    }
    await tab.close();
    await browser.close();
  }
  server.close();
  const browser = await game.launch();
  const pauses = await pauseErrors(browser);
  await browser.close();

  const result = { size, title, pauseLate: stats(pauses) };
  console.log(`page                    ${kb(size.raw)} raw, ${kb(size.gzip)} gzipped`);
  for (const [name, { raw, gzip }] of Object.entries(size.parts)) {
    console.log(`  of that, ${name.padEnd(14)}${kb(raw)} raw, ${kb(gzip)} gzipped`);
  }
  const line = (name, s) => console.log(`${name.padEnd(24)}median ${ms(s.median)}, p90 ${ms(s.p90)}, max ${ms(s.max)} (${s.n})`);
  for (const [name, schemes] of Object.entries(title)) {
    for (const [scheme, s] of Object.entries(schemes)) line(`title, ${name} ${scheme}`, s);
  }
  line('pause late by', result.pauseLate);
  const out = path.join(dir, 'bench-web.json');
  fs.writeFileSync(out, JSON.stringify(result, null, 2) + '\n');
  console.log(`(also in ${out})`);
})().catch((error) => { console.error(error); process.exit(1); });
