// The game's page in headless chromium, read as a person sees it: the cells
// the page's screen shows (window.pcScreen), and its pixels on a screenshot.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { execFileSync } = require('node:child_process');
const { chromium, devices } = require('playwright');

const root = path.resolve(__dirname, '..', '..');
const pagePath = process.env.QUORVANTELIS_PAGE || path.join(root, 'build-web', 'quorvantelis.html');
const pageUrl = 'file://' + pagePath;

const kFullBlock = '\u2588';

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
}

function launch() {
  // As root chromium runs only without its sandbox.
  return chromium.launch({ executablePath: chromiumPath(), args: ['--no-sandbox'] });
}

// A fresh page with the game started in it: the title is being drawn.
// initScript runs in the page before anything of its own; url is the file's
// by default; device is one of Playwright's (a phone: touch, no keyboard);
// deviceScaleFactor the device pixels a CSS pixel has.
async function openGame(browser, { viewport = { width: 1280, height: 720 }, initScript = null, url = pageUrl,
  device = null, deviceScaleFactor = 1 } = {}) {
  const page = device ? await (await browser.newContext({ ...devices[device] })).newPage()
    : await browser.newPage({ viewport, deviceScaleFactor });
  if (initScript) await page.addInitScript(initScript);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  await page.goto(url);
  await page.waitForFunction(() => window.pcScreen !== undefined);
  return page;
}

// Every cell as {ch, fg, bg, code, blink} (the glyph as it shows, PC colour
// numbers), and the cursor; rows and columns count from 1.
async function readScreen(page) {
  return page.evaluate(() => ({ cells: window.pcScreen.cells(), ...window.pcScreen.cursor }));
}

function rowText(screen, row) {
  return screen.cells[row - 1].map((c) => c.ch).join('');
}

// A golden picture (tests/golden): NAME.txt the glyphs, NAME.colors the
// foreground in hex ('.' for an empty cell), NAME.blink '*' where it blinks.
function loadGolden(name) {
  const grid = (ext) => {
    const lines = fs.readFileSync(path.join(root, 'tests', 'golden', `${name}.${ext}`), 'utf8').split('\n');
    if (lines.at(-1) === '') lines.pop();
    if (lines.length !== 25) throw new Error(`golden/${name}.${ext}: not 25 lines`);
    return lines.map((line) => [...line.padEnd(80, ' ')]);
  };
  return { glyph: grid('txt'), color: grid('colors'), blink: grid('blink') };
}

// The cells that differ from the picture. A blinking cell is emulated: it
// shows its glyph when phase is 'shown', a blank when 'hidden'. On an empty
// cell only the background counts.
function mismatches(screen, golden, phase) {
  const found = [];
  for (let r = 0; r < 25; r++) {
    for (let c = 0; c < 80; c++) {
      const seen = screen.cells[r][c];
      const colour = golden.color[r][c];
      const blinking = golden.blink[r][c] === '*';
      const empty = colour === '.' || (blinking && phase === 'hidden');
      const ok = seen.bg === 0 && (empty ? seen.ch === ' ' : seen.ch === golden.glyph[r][c] && seen.fg === parseInt(colour, 16));
      if (!ok) {
        const want = empty ? 'empty' : `'${golden.glyph[r][c]}' fg ${parseInt(colour, 16)}`;
        found.push(`(${c + 1}, ${r + 1}): '${seen.ch}' fg ${seen.fg} bg ${seen.bg}, want ${want}`);
      }
    }
  }
  return found;
}

// Whether the picture's blinking cells show on this screen: 'shown', 'hidden', or null if neither.
function blinkPhase(screen, golden) {
  for (const phase of ['shown', 'hidden']) if (mismatches(screen, golden, phase).length === 0) return phase;
  return null;
}

async function waitFor(page, predicate, what, timeoutMs = 5000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const screen = await readScreen(page);
    if (predicate(screen)) return screen;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}; the screen:\n${screenText(screen)}`);
    await page.waitForTimeout(20);
  }
}

// The screen's glyphs row after row, as one string of 2000.
function flatText(screen) {
  return screen.cells.flat().map((c) => c.ch).join('');
}

function screenText(screen) {
  return screen.cells.map((row) => row.map((c) => c.ch).join('')).join('\n');
}

async function waitForExit(page, timeoutMs = 10000) {
  await page.waitForFunction(() => window.exitStatus !== null, null, { timeout: timeoutMs });
  return page.evaluate(() => window.exitStatus);
}

// From now on, every statement the game shows (each time the screen is
// brought to the program's cells), with the page's clock at the call:
// {t, block} (block: it made a cell a full block that was none).
async function logWrites(page) {
  await page.evaluate(() => {
    const present = window.pcScreen.present;
    const codes = window.pcScreen.cells().flat().map((c) => c.code);
    window.writes = [];
    window.pcScreen.present = (cells, from, ...rest) => {
      let block = false;
      for (let i = 0; i < cells.length / 2; i++) {
        block ||= cells[2 * i] === 219 && codes[from + i] !== 219;
        codes[from + i] = cells[2 * i];
      }
      window.writes.push({ t: performance.now(), block });
      return present(cells, from, ...rest);
    };
  });
}

const writes = (page) => page.evaluate(() => window.writes);

// The blocks in the log: each run of writes that draw a block, and the write
// after it that starts the erase; the pause lies between the two.
function blocks(log) {
  const found = [];
  for (let i = 0; i < log.length; i++) {
    if (log[i].block && (i + 1 >= log.length || !log[i + 1].block)) {
      found.push({ drawnAt: log[i].t, erasedAt: i + 1 < log.length ? log[i + 1].t : null });
    }
  }
  return found;
}

// A PNG as Playwright's screenshots are (8 bits a channel, RGB or RGBA, not
// interlaced): {width, height, rgb(x, y)} with rgb as 'r,g,b'.
function decodePng(png) {
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at), type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0 || ![2, 6].includes(body[9])) throw new Error('not a PNG this reads');
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels, pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const left = i >= channels ? pixels[y * stride + i - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + i] : 0;
      const upLeft = y > 0 && i >= channels ? pixels[(y - 1) * stride + i - channels] : 0;
      const paeth = () => {
        const p = left + up - upLeft, pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
        return pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      };
      const predictor = [0, left, up, (left + up) >> 1, filter === 4 ? paeth() : 0][filter];
      pixels[y * stride + i] = (line[i] + predictor) & 0xFF;
    }
  }
  const rgb = (x, y) => {
    const i = (y * width + x) * channels;
    return `${pixels[i]},${pixels[i + 1]},${pixels[i + 2]}`;
  };
  return { width, height, rgb };
}

// The screen's pixels as a screenshot of the window shows them, in the
// screen's own (device) pixels: {cellWidth, cellHeight, rgb(x, y)} from its
// top left corner.
async function screenPixels(page) {
  const { left, top, width, height, cellWidth, cellHeight } = await page.evaluate(() => {
    const ratio = window.devicePixelRatio, rect = window.pcScreen.canvas.getBoundingClientRect();
    return { left: Math.round(rect.left * ratio), top: Math.round(rect.top * ratio),
             width: Math.round(rect.width * ratio), height: Math.round(rect.height * ratio),
             cellWidth: window.pcScreen.cellWidth, cellHeight: window.pcScreen.cellHeight };
  });
  if (width !== 80 * cellWidth || height !== 25 * cellHeight) {
    throw new Error(`a screen of ${width} x ${height} for cells of ${cellWidth} x ${cellHeight}`);
  }
  const png = await page.screenshot({ scale: 'device' });
  const picture = decodePng(png);
  return { cellWidth, cellHeight, png, rgb: (x, y) => picture.rgb(left + x, top + y) };
}

// Which blink phase a screenshot shows: 'shown' where a blinking cell of
// the golden picture that has a glyph is drawn (a pixel not black),
// 'hidden' where all of them are black, null for a mix. Looked at in the
// pixels themselves, as a screenshot takes a while (longer than a phase on
// a busy machine) and the blink may turn, or turn twice, while it is taken;
// a frame shows one phase whole.
function pixelsPhase(pixels, golden) {
  let drawn = 0, blank = 0;
  for (let r = 0; r < 25; r++) {
    for (let c = 0; c < 80; c++) {
      if (golden.blink[r][c] !== '*' || golden.glyph[r][c] === ' ') continue;
      let any = false;
      for (let y = r * pixels.cellHeight; y < (r + 1) * pixels.cellHeight && !any; y++) {
        for (let x = c * pixels.cellWidth; x < (c + 1) * pixels.cellWidth && !any; x++) any = pixels.rgb(x, y) !== '0,0,0';
      }
      if (any) drawn++; else blank++;
    }
  }
  return blank === 0 ? 'shown' : drawn === 0 ? 'hidden' : null;
}

// The screen's pixels in one blink phase ('shown' or 'hidden'), or null
// when none of tries screenshots shows it.
async function screenPixelsInPhase(page, golden, phase, tries = 40) {
  for (let i = 0; i < tries; i++) {
    const pixels = await screenPixels(page);
    if (pixelsPhase(pixels, golden) === phase) return pixels;
  }
  return null;
}

module.exports = {
  launch, decodePng, screenPixels, screenPixelsInPhase, openGame, readScreen, rowText, loadGolden, mismatches, blinkPhase, waitFor, waitForExit,
  logWrites, writes, blocks, screenText, flatText, kFullBlock, pageUrl, pagePath, devices, root,
};
