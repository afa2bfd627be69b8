// What the page costs: its size, the time from navigation to a complete
// title in headless chromium, and how late the game's waits end on the
// page's clock (the blink turns on the title, the pauses of the first
// blocks). `make bench-web`; BENCH_LOADS and BENCH_BLOCKS set how many.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const game = require('./page');

const kLoads = Number(process.env.BENCH_LOADS || 20);
const kBlocks = Number(process.env.BENCH_BLOCKS || 5);
const kBlinkPhaseMs = 267;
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

// The time from navigation to the first frame that shows the whole title,
// looked at by the page itself: a frame callback set before any script of
// the page's runs looks at the cells each frame, so the figure is the
// frame's own. The test's own look (Playwright's, once a frame) starts only
// once its script is in the page, some 30 ms after an empty page's first
// frame here: that is given too, as what a test waiting on the title sees.
async function timeToTitle(browser, rows) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
  await page.addInitScript((want) => {
    const complete = () => {
      const screen = window.pcScreen;
      if (!screen) return false;
      const cells = screen.cells();
      for (let y = 0; y < 25; y++) {
        const text = cells[y].map((c) => c.ch).join('');
        if (text !== want.shown[y] && text !== want.hidden[y]) return false;
      }
      return true;
    };
    // performance.now(), not the frame's own time stamp: that is when the
    // frame was begun, which may come before the script that drew it ended.
    const look = () => {
      if (complete()) window.titleFrameAt = performance.now();
      else requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  }, rows);
  await page.goto(game.pageUrl, { waitUntil: 'commit' });
  const seen = await page.waitForFunction(() => window.titleFrameAt !== undefined && performance.now(), null,
    { polling: 'raf', timeout: 10000 });
  const seenAt = await seen.jsonValue();
  const frameAt = await page.evaluate(() => window.titleFrameAt);
  await page.close();
  return { frameAt, seenAt };
}

async function waitErrors(browser) {
  const page = await game.openGame(browser);
  await game.waitFor(page, (s) => game.blinkPhase(s, game.loadGolden('title')) !== null, 'the title');
  await game.logWrites(page);
  await page.waitForTimeout(4000);
  // On the title every write is a blink turn, due at a whole phase of the clock.
  const blink = (await game.writes(page)).map((w) => w.t - Math.floor(w.t / kBlinkPhaseMs) * kBlinkPhaseMs);
  await page.evaluate(() => { window.writes = []; });
  await page.keyboard.press('x');
  await page.waitForFunction((n) => window.writes.filter((w) => w.block).length >= 3 * n + 1, kBlocks,
    { timeout: (kBlocks + 2) * 3000 });
  const pauses = game.blocks(await game.writes(page)).filter((b) => b.erasedAt !== null)
    .map((b) => b.erasedAt - b.drawnAt - kFirstPauseMs);
  await page.close();
  return { blink, pauses };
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
      screen: part(path.join(web, 'screen.js')),
      host: part(path.join(web, 'host.js')),
      shell: part(path.join(web, 'shell.html')),
    },
  };

  const browser = await game.launch();
  const rows = titleRows();
  await timeToTitle(browser, rows);  // a first load warms the browser's caches
  const loads = [];
  for (let i = 0; i < kLoads; i++) loads.push(await timeToTitle(browser, rows));
  const errors = await waitErrors(browser);
  await browser.close();

  const result = { size, title: stats(loads.map((l) => l.frameAt)), titleSeen: stats(loads.map((l) => l.seenAt)),
    blinkLate: stats(errors.blink), pauseLate: stats(errors.pauses) };
  console.log(`page                    ${kb(size.raw)} raw, ${kb(size.gzip)} gzipped`);
  for (const [name, { raw, gzip }] of Object.entries(size.parts)) {
    console.log(`  of that, ${name.padEnd(14)}${kb(raw)} raw, ${kb(gzip)} gzipped`);
  }
  const line = (name, s) => console.log(`${name.padEnd(24)}median ${ms(s.median)}, p90 ${ms(s.p90)}, max ${ms(s.max)} (${s.n})`);
  line('navigation to title', result.title);
  line('  seen by the test', result.titleSeen);
  line('blink turn late by', result.blinkLate);
  line('pause late by', result.pauseLate);
  const out = path.join(path.dirname(game.pageUrl.slice('file://'.length)), 'bench-web.json');
  fs.writeFileSync(out, JSON.stringify(result, null, 2) + '\n');
  console.log(`(also in ${out})`);
})().catch((error) => { console.error(error); process.exit(1); });
