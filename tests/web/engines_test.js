// The page in each of the three browser engines (engines.js), looked at as
// a player sees it: the title's pixels against one golden picture, a run
// played with keys, the interrupt key at the title and what the page shows
// after it, and what the page asks of a server. An engine that is not
// installed is skipped, with its reason.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const zlib = require('node:zlib');
const { decodePng, loadGolden, pagePath } = require('./page');
const { engines, sleep } = require('./engines');

const pageUrl = `file://${pagePath}`;
const title = loadGolden('title');
// The title as the PC shows it in 720 x 400 pixels, its blinking line shown
// (the cursor's cell, which blinks at its own pace, aside). Written anew
// with QUORVANTELIS_WRITE_PICTURE=1.
const kPicture = path.join(__dirname, 'title.png');

// The screen's place in the tab, in device pixels, and a cell's size there.
const screenBox = (tab) => tab.evaluate(() => {
  const ratio = window.devicePixelRatio, box = window.pcScreen.canvas.getBoundingClientRect();
  return { left: Math.round(box.left * ratio), top: Math.round(box.top * ratio), width: Math.round(box.width * ratio),
           height: Math.round(box.height * ratio), cellWidth: window.pcScreen.cellWidth, cellHeight: window.pcScreen.cellHeight,
           cursor: window.pcScreen.cursor };
});

// A screenshot's pixels of the screen: rgb(x, y) from its corner.
async function screenShot(tab) {
  const box = await screenBox(tab);
  const png = await tab.screenshot(), picture = decodePng(png);
  return { ...box, png, rgb: (x, y) => picture.rgb(box.left + x, box.top + y) };
}

const inCell = ({ cellWidth: w, cellHeight: h }, x, y, { column, row }) =>
  x >= (column - 1) * w && x < column * w && y >= (row - 1) * h && y < row * h;

// Whether the shot shows the title's blinking line: 'shown', 'hidden' or null.
function phaseOf(shot) {
  let lit = 0, dark = 0;
  for (let c = 0; c < 80; c++) {
    if (title.blink[8][c] !== '*' || title.glyph[8][c] === ' ') continue;
    let any = false;
    for (let y = 8 * shot.cellHeight; y < 9 * shot.cellHeight && !any; y++) {
      for (let x = c * shot.cellWidth; x < (c + 1) * shot.cellWidth && !any; x++) any = shot.rgb(x, y) !== '0,0,0';
    }
    if (any) lit++; else dark++;
  }
  return dark === 0 ? 'shown' : lit === 0 ? 'hidden' : null;
}

// The phases looks at the screen show, of the title's line and of the
// cursor's cell (its bottom two scan lines), until both of each are seen or
// ms have passed: however slow a screenshot, the blinks are given the time
// to be seen turning.
async function blinking(tab, ms) {
  const phases = new Set(), cursor = new Set();
  for (const until = Date.now() + ms; Date.now() < until && (phases.size < 2 || cursor.size < 2);) {
    const shot = await screenShot(tab);
    phases.add(phaseOf(shot));
    const { column, row } = shot.cursor, line = [];
    for (let y = row * shot.cellHeight - shot.cellHeight / 8; y < row * shot.cellHeight; y++) {
      for (let x = (column - 1) * shot.cellWidth; x < column * shot.cellWidth; x++) line.push(shot.rgb(x, y));
    }
    cursor.add(line.join(' '));
  }
  return { phases: [...phases].sort(), cursorLooks: cursor.size };
}

async function waitForTitle(tab) {
  for (const until = Date.now() + 10000; ;) {
    const done = await tab.evaluate((want) => window.pcScreen.cells()[20].map((c) => c.ch).join('') === want,
      title.glyph[20].join(''));
    if (done) return;
    if (Date.now() > until) throw new Error('no title');
    await sleep(20);
  }
}

async function waitForExit(tab) {
  for (const until = Date.now() + 10000; ;) {
    const status = await tab.evaluate(() => window.exitStatus);
    if (status !== null) return status;
    if (Date.now() > until) throw new Error('the run did not end');
    await sleep(20);
  }
}

// In the page: null when the end's bar shows and covers none of the screen, else both boxes.
function barOverScreen() {
  const screen = window.pcScreen.canvas.getBoundingClientRect(), bar = document.getElementById('status').getBoundingClientRect();
  const apart = bar.right <= screen.left || bar.left >= screen.right || bar.bottom <= screen.top || bar.top >= screen.bottom;
  return apart && bar.width > 0 ? null : { screen: screen.toJSON(), bar: bar.toJSON() };
}

const rowText = (tab, row) => tab.evaluate((r) => window.pcScreen.cells()[r - 1].map((c) => c.ch).join(''), row);

for (const engine of engines) {
  const missing = engine.missing();
  describe(engine.name, { skip: missing || false, concurrency: !engine.oneTabAtATime }, () => {
    let browser;
    before(async () => { browser = await engine.launch(); });
    after(async () => { await browser?.close(); });

    it('shows the title as the golden picture, to the pixel, in the 16 colours only', { timeout: 60000 }, async () => {
      const tab = await browser.open(pageUrl);
      await waitForTitle(tab);
      let shot = null;
      for (let tries = 0; tries < 40 && !shot; tries++) {
        const seen = await screenShot(tab);
        if (phaseOf(seen) === 'shown') shot = seen;
      }
      assert.ok(shot, 'no screenshot with the title shown');
      assert.deepEqual([shot.width, shot.height, shot.cellWidth, shot.cellHeight], [720, 400, 9, 16]);
      if (process.env.QUORVANTELIS_WRITE_PICTURE) fs.writeFileSync(kPicture, cropPng(shot));
      const golden = decodePng(fs.readFileSync(kPicture));
      const differ = [];
      for (let y = 0; y < 400; y++) {
        for (let x = 0; x < 720; x++) {
          if (inCell(shot, x, y, shot.cursor)) continue;
          if (shot.rgb(x, y) !== golden.rgb(x, y)) differ.push(`(${x}, ${y}): ${shot.rgb(x, y)}, want ${golden.rgb(x, y)}`);
        }
      }
      assert.deepEqual(differ.slice(0, 12), [], `${differ.length} pixels differ`);
      assert.deepEqual(await tab.errors(), []);
      await tab.close();
    });

    it('plays a run with keys: the stop prompt, a block, the goodbye, status 0', { timeout: 60000 }, async () => {
      const tab = await browser.open(pageUrl);
      await waitForTitle(tab);
      await tab.press('x');
      for (const until = Date.now() + 5000; (await rowText(tab, 25)).trim() !== 'PRESS ANY KEY TO STOP';) {
        assert.ok(Date.now() < until, 'no stop prompt');
        await sleep(20);
      }
      await tab.press('x');
      assert.equal(await waitForExit(tab), 0);
      assert.match(await rowText(tab, 1), /^GOODBYE AND THANK YOU FOR USING KESTRAVON SOFTWARE/);
      assert.deepEqual(await tab.errors(), []);
      await tab.close();
    });

    // The run interrupted at the title: the tab, with the page saying so.
    async function interrupted() {
      const tab = await browser.open(pageUrl);
      await waitForTitle(tab);
      await tab.press('Control+Backslash');
      assert.equal(await waitForExit(tab), 255);
      assert.match(await rowText(tab, 21), /start\.\.\.\^C/);
      return tab;
    }

    it('Ctrl+\\ at the title: ^C, status 255 and no page error', { timeout: 60000 }, async () => {
      const tab = await interrupted();
      await sleep(300);  // as long as a late error takes to show
      assert.deepEqual(await tab.errors(), []);
      await tab.close();
    });

    it('Ctrl+\\ at the title: the bar that says so covers no cell', { timeout: 60000 }, async () => {
      const tab = await interrupted();
      assert.equal(await tab.evaluate(barOverScreen), null);
      await tab.close();
    });

    it('Ctrl+\\ at the title: the program has ended, the screen goes on blinking, title and cursor', { timeout: 60000 }, async () => {
      const tab = await interrupted();
      assert.deepEqual(await blinking(tab, 10000), { phases: ['hidden', 'shown'], cursorLooks: 2 });
      await tab.close();
    });

    it('served over http, asks for nothing but the page (its icon is its own)', { timeout: 60000 }, async () => {
      const asked = [];
      const server = http.createServer((request, response) => {
        asked.push(request.url);
        if (request.url !== '/quorvantelis.html') { response.writeHead(404).end(); return; }
        response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
        fs.createReadStream(pagePath).pipe(response);
      });
      await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
      try {
        const tab = await browser.open(`http://127.0.0.1:${server.address().port}/quorvantelis.html`);
        await waitForTitle(tab);
        await sleep(500);  // as long as a browser takes to ask for its icon
        assert.deepEqual(asked, ['/quorvantelis.html']);
        await tab.close();
      } finally {
        server.close();
      }
    });
  });
}

// The screen's part of a screenshot, as a PNG of its own (RGB, unfiltered).
function cropPng(box) {
  const raw = Buffer.alloc((box.width * 3 + 1) * box.height);
  for (let y = 0; y < box.height; y++) {
    for (let x = 0; x < box.width; x++) {
      const [r, g, b] = box.rgb(x, y).split(',').map(Number);
      raw.set([r, g, b], y * (box.width * 3 + 1) + 1 + 3 * x);
    }
  }
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([Buffer.from(type, 'latin1'), body])));
    return Buffer.concat([head, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(box.width, 0);
  header.writeUInt32BE(box.height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
                        chunk('IDAT', zlib.deflateSync(raw, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}

function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return (crc ^ 0xffffffff) >>> 0;
}
