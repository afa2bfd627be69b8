// The game's page in headless chromium, read as a person sees it: the cells
// of the page's own xterm.js terminal (window.term), in PC colours.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { chromium } = require('playwright');

const root = path.resolve(__dirname, '..', '..');
const pagePath = process.env.QUORVANTELIS_PAGE || path.join(root, 'build-web', 'quorvantelis.html');
const pageUrl = 'file://' + pagePath;

// The terminal's colour numbers (ANSI order) as the PC's: blue and red, cyan
// and brown swap places.
const kPcOfAnsi = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15];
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
// initScript runs in the page before anything of its own; url is the file's by default.
async function openGame(browser, { viewport = { width: 1280, height: 720 }, initScript = null, url = pageUrl } = {}) {
  const page = await browser.newPage({ viewport });
  if (initScript) await page.addInitScript(initScript);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  await page.goto(url);
  await page.waitForFunction(() => window.term !== undefined);
  return page;
}

// Every cell as {ch, fg, bg} in PC colour numbers (null for a colour that is
// none of the 16), and the cursor; rows and columns count from 1.
async function readScreen(page) {
  const raw = await page.evaluate(() => {
    const buffer = window.term.buffer.active;
    const cells = [];
    for (let y = 0; y < 25; y++) {
      const line = buffer.getLine(buffer.viewportY + y);
      const row = [];
      for (let x = 0; x < 80; x++) {
        const cell = line.getCell(x);
        row.push({
          ch: cell.getChars() || ' ',
          fg: cell.isFgDefault() ? -1 : cell.isFgPalette() ? cell.getFgColor() : -2,
          bg: cell.isBgDefault() ? -1 : cell.isBgPalette() ? cell.getBgColor() : -2,
        });
      }
      cells.push(row);
    }
    return { cells, column: buffer.cursorX + 1, row: buffer.cursorY + 1 };
  });
  // The page's default colours are the PC's light gray on black.
  const pc = (ansi, fallback) => (ansi === -1 ? fallback : ansi >= 0 && ansi < 16 ? kPcOfAnsi[ansi] : null);
  for (const row of raw.cells) {
    for (const cell of row) {
      cell.fg = pc(cell.fg, 7);
      cell.bg = pc(cell.bg, 0);
    }
  }
  return raw;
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

// From now on, every write the game makes to the terminal, with the page's
// clock at the call: {t, text, block} (block: it draws a full block).
async function logWrites(page) {
  await page.evaluate(() => {
    const decoder = new TextDecoder();
    const write = window.term.write.bind(window.term);
    window.writes = [];
    window.term.write = (data, callback) => {
      const text = typeof data === 'string' ? data : decoder.decode(data);
      window.writes.push({ t: performance.now(), text, block: text.includes('\u2588') });
      return write(data, callback);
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

module.exports = {
  launch, openGame, readScreen, rowText, loadGolden, mismatches, blinkPhase, waitFor, waitForExit,
  logWrites, writes, blocks, screenText, flatText, kFullBlock, pageUrl, pagePath,
};
