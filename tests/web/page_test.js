// The game in its browser page, driven by headless chromium as a player
// would: keys on the keyboard, the terminal's cells and the page's clock.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const game = require('./page');

// The PC's text colours as a screen shows them, by colour number.
const kPcRgb = [
  '0,0,0', '0,0,170', '0,170,0', '0,170,170', '170,0,0', '170,0,170', '170,85,0', '170,170,170',
  '85,85,85', '85,85,255', '85,255,85', '85,255,255', '255,85,85', '255,85,255', '255,255,85', '255,255,255',
];
const kFirstPauseMs = 2500;

let browser;
before(async () => { browser = await game.launch(); });
after(async () => { await browser.close(); });

const title = game.loadGolden('title');
const stopPrompt = game.loadGolden('stop_prompt');
const goodbye = game.loadGolden('goodbye');

// Waits until the title is drawn whole (in either blink phase).
const titleDrawn = (page) => game.waitFor(page, (s) => game.blinkPhase(s, title) !== null, 'the title');

// The cells showing a full block, as {column, row, width, height, fg} when
// they make one solid rectangle in one colour, else null.
function blockOn(screen) {
  const cells = [];
  screen.cells.forEach((row, r) => row.forEach((cell, c) => {
    if (cell.ch === game.kFullBlock) cells.push({ column: c + 1, row: r + 1, fg: cell.fg });
  }));
  if (cells.length === 0) return null;
  const columns = cells.map((c) => c.column), rows = cells.map((c) => c.row);
  const column = Math.min(...columns), row = Math.min(...rows);
  const width = Math.max(...columns) - column + 1, height = Math.max(...rows) - row + 1;
  if (width * height !== cells.length || new Set(cells.map((c) => c.fg)).size !== 1) return null;
  return { column, row, width, height, fg: cells[0].fg };
}

async function pressAtTitle(page, key) {
  await titleDrawn(page);
  await game.logWrites(page);
  await page.keyboard.press(key);
}

describe('the title screen', { concurrency: true }, () => {
  it('shows cell by cell as the golden picture, its title blinking', { timeout: 20000 }, async () => {
    const page = await game.openGame(browser);
    let screen = await titleDrawn(page);
    // Once drawn, every look for two seconds (seven blink phases) is the
    // whole picture in one of the two phases, and both are seen.
    const seen = new Set();
    for (const until = Date.now() + 2000; Date.now() < until;) {
      const phase = game.blinkPhase(screen, title);
      assert.ok(phase, `${game.mismatches(screen, title, 'shown').slice(0, 12).join('\n')}`);
      seen.add(phase);
      await page.waitForTimeout(40);
      screen = await game.readScreen(page);
    }
    assert.deepEqual([...seen].sort(), ['hidden', 'shown']);
    assert.equal(await page.evaluate(() => window.exitStatus), null);
    assert.deepEqual(page.errors, []);
  });

  it('shows the same served over http as opened from disk', { timeout: 20000 }, async () => {
    const server = http.createServer((request, response) => {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      fs.createReadStream(game.pagePath).pipe(response);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    try {
      const page = await game.openGame(browser, { url: `http://127.0.0.1:${server.address().port}/quorvantelis.html` });
      await titleDrawn(page);
      await page.keyboard.press('x');
      await game.waitFor(page, (s) => game.rowText(s, 25) === stopPrompt.glyph[24].join(''), 'the stop prompt');
      assert.deepEqual(page.errors, []);
      await page.close();
    } finally {
      server.close();
    }
  });

  it('is drawn as the PC draws it: solid blocks, even shades, lines that meet, its colours; pictured for the docs',
    { timeout: 20000 }, async () => {
      const page = await game.openGame(browser);
      await titleDrawn(page);
      // A screenshot with the title showing (its blinking line in view),
      // which is also the README's picture.
      const picture = process.env.QUORVANTELIS_PICTURE || path.join(path.dirname(game.pagePath), 'web.png');
      const pixels = await game.screenPixelsInPhase(page, title, 'shown');
      assert.ok(pixels, 'no screenshot with the title shown');
      fs.writeFileSync(picture, pixels.png);
      const screen = await game.readScreen(page);
      const problems = titlePixelProblems(pixels, screen);
      assert.deepEqual(problems.slice(0, 12), [], `${problems.length} cells drawn wrong`);
      // In the other phase the blinking line is gone from the pixels too: its
      // cells black, the rest as they were.
      const hidden = await game.screenPixelsInPhase(page, title, 'hidden');
      assert.ok(hidden, 'no screenshot with the title hidden');
      const { cellWidth: w, cellHeight: h } = hidden;
      const differ = [];
      for (let r = 0; r < 25; r++) {
        for (let c = 0; c < 80; c++) {
          const blinking = title.blink[r][c] === '*' && title.color[r][c] !== '.';
          for (let y = r * h; y < (r + 1) * h; y++) {
            for (let x = c * w; x < (c + 1) * w; x++) {
              const want = blinking ? kPcRgb[0] : pixels.rgb(x, y);
              if (c + 1 === screen.column && r + 1 === screen.row) continue;  // the cursor's cell
              if (hidden.rgb(x, y) !== want) { differ.push(`(${c + 1}, ${r + 1}) at (${x}, ${y}): ${hidden.rgb(x, y)}, want ${want}`); y = Infinity; break; }
            }
          }
        }
      }
      assert.deepEqual(differ.slice(0, 12), []);
      assert.deepEqual(page.errors, []);
    });
});

// What is wrong with the title's pixels, cell by cell, against the golden
// picture's glyphs and colours (on the screen in its shown phase).
function titlePixelProblems({ cellWidth: w, cellHeight: h, rgb }, screen) {
  const problems = [];
  const cellPixels = (c, r) => {
    const seen = [];
    for (let y = r * h; y < (r + 1) * h; y++) for (let x = c * w; x < (c + 1) * w; x++) seen.push(rgb(x, y));
    return seen;
  };
  const isLine = (code) => code >= 179 && code <= 218;
  // Shades: the PC's font draws each as two rows of dots, over and over (a
  // row a byte, bit 7 the left dot); the page lays them from the screen's
  // corner, a dot as many device pixels as a font pixel.
  const kShadeRows = { 176: [0x11, 0x44], 177: [0x55, 0xaa], 178: [0xdd, 0x77] };
  const dot = w / 9;
  for (let r = 0; r < 25; r++) {
    for (let c = 0; c < 80; c++) {
      const at = `(${c + 1}, ${r + 1})`;
      const colour = title.color[r][c];
      const cell = screen.cells[r][c];
      const seen = cellPixels(c, r);
      const counts = new Map();
      for (const p of seen) counts.set(p, (counts.get(p) || 0) + 1);
      const cursorHere = c + 1 === screen.column && r + 1 === screen.row;
      if (colour === '.') {
        if (!cursorHere && (counts.size !== 1 || !counts.has(kPcRgb[0]))) problems.push(`${at}: blank, but ${[...counts.keys()]}`);
        continue;
      }
      const fg = kPcRgb[parseInt(colour, 16)], bg = kPcRgb[0];
      const only = [...counts.keys()].filter((p) => p !== fg && p !== bg);
      if (cell.code === 219) {
        if (counts.size !== 1 || !counts.has(fg)) problems.push(`${at}: a full block, but ${[...counts.keys()]}`);
      } else if (kShadeRows[cell.code]) {
        const wrong = [];
        for (let y = r * h; y < (r + 1) * h && !wrong.length; y++) {
          for (let x = c * w; x < (c + 1) * w && !wrong.length; x++) {
            const X = Math.floor(x / dot), Y = Math.floor(y / dot);
            const lit = (kShadeRows[cell.code][Y % 2] >> (7 - (X % 8))) & 1;
            if (rgb(x, y) !== (lit ? fg : bg)) wrong.push(`(${x}, ${y}) ${rgb(x, y)}`);
          }
        }
        if (wrong.length) problems.push(`${at}: shade ${cell.code} not the PC's dots: ${wrong[0]}`);
      } else if (isLine(cell.code)) {
        if (only.length || !counts.has(fg)) problems.push(`${at}: a line glyph, colours ${[...counts.keys()]}`);
        // Its strokes go on into the next line glyph across each edge, pixel for pixel.
        if (c + 1 < 80 && isLine(screen.cells[r][c + 1].code)) {
          for (let y = r * h; y < (r + 1) * h; y++) {
            if (rgb((c + 1) * w - 1, y) !== rgb((c + 1) * w, y)) { problems.push(`${at}: a stroke ends at its right edge, y ${y}`); break; }
          }
        }
        if (r + 1 < 25 && isLine(screen.cells[r + 1][c].code)) {
          for (let x = c * w; x < (c + 1) * w; x++) {
            if (rgb(x, (r + 1) * h - 1) !== rgb(x, (r + 1) * h)) { problems.push(`${at}: a stroke ends at its bottom edge, x ${x}`); break; }
          }
        }
      } else {
        // Text in the PC's bitmap font: its pixels the glyph's colour or the
        // background, nothing between (no smoothed edges), and its ninth
        // column blank.
        if (only.length || !counts.has(fg)) problems.push(`${at}: '${cell.ch}' drawn in ${[...counts.keys()]}, not ${fg} on ${bg}`);
        for (let y = r * h; y < (r + 1) * h; y++) {
          for (let x = c * w + (w * 8) / 9; x < (c + 1) * w; x++) {
            if (rgb(x, y) !== bg) { problems.push(`${at}: '${cell.ch}' inks its ninth column`); y = Infinity; break; }
          }
        }
      }
    }
  }
  // A shade row is one even pattern across all its cells: it repeats every
  // two dots, seams or none.
  for (const r of [0, 1, 2]) {
    const left = r * w, right = (80 - r) * w, top = r * h;
    let period = 0;
    for (let p = 2; p <= w && !period; p += 2) {
      let even = true;
      for (let y = top; y < top + h - p && even; y++) {
        for (let x = left; x < right - p && even; x++) even = rgb(x, y) === rgb(x + p, y) && rgb(x, y) === rgb(x, y + p);
      }
      if (even) period = p;
    }
    if (!period) problems.push(`row ${r + 1}: the shade is no even pattern`);
  }
  // The double box around the name: its strokes two unbroken rectangles, one
  // inside the other (each a piece of pixels touching side by side).
  const box = { left: 80, right: 0, top: 25, bottom: 0 };
  screen.cells.forEach((row, r) => row.forEach((cell, c) => {
    if (!isLine(cell.code)) return;
    Object.assign(box, { left: Math.min(box.left, c), right: Math.max(box.right, c + 1),
                         top: Math.min(box.top, r), bottom: Math.max(box.bottom, r + 1) });
  }));
  const ink = kPcRgb[parseInt(title.color[box.top][box.left], 16)];
  const seen = new Set(), pieces = [];
  for (let y = box.top * h; y < box.bottom * h; y++) {
    for (let x = box.left * w; x < box.right * w; x++) {
      if (seen.has(`${x},${y}`) || rgb(x, y) !== ink) continue;
      const piece = { left: x, right: x, top: y, bottom: y };
      const todo = [[x, y]];
      seen.add(`${x},${y}`);
      while (todo.length) {
        const [px, py] = todo.pop();
        Object.assign(piece, { left: Math.min(piece.left, px), right: Math.max(piece.right, px),
                               top: Math.min(piece.top, py), bottom: Math.max(piece.bottom, py) });
        for (const [nx, ny] of [[px + 1, py], [px - 1, py], [px, py + 1], [px, py - 1]]) {
          if (nx < box.left * w || nx >= box.right * w || ny < box.top * h || ny >= box.bottom * h) continue;
          if (seen.has(`${nx},${ny}`) || rgb(nx, ny) !== ink) continue;
          seen.add(`${nx},${ny}`);
          todo.push([nx, ny]);
        }
      }
      pieces.push(piece);
    }
  }
  const [outer, inner] = pieces.sort((a, b) => (a.left - b.left) || (a.top - b.top));
  if (pieces.length !== 2 || !(inner.left > outer.left && inner.right < outer.right && inner.top > outer.top && inner.bottom < outer.bottom)) {
    problems.push(`the double box: ${pieces.length} pieces of line, ${JSON.stringify(pieces.slice(0, 4))}`);
  }
  return problems;
}

// What is wrong with a block's pixels: one colour edge to edge, no seam
// between its cells, its size exactly its cells', black just around it.
// With slack (a screen scaled by a fraction, as an emulated phone's is, is
// laid out in whole CSS pixels: its edges may fall a pixel off and blend)
// its size may be a pixel off and its edge pixels are not looked at. The
// cursor's cell, which may be the block's colour, is left out.
function blockPixelProblems({ cellWidth: w, cellHeight: h, rgb }, block, screen, slack = 0) {
  const colour = kPcRgb[block.fg];
  const left = (block.column - 1) * w, top = (block.row - 1) * h;
  const right = left + block.width * w, bottom = top + block.height * h;
  const inCursor = (x, y) => x >= (screen.column - 1) * w - slack && x < screen.column * w + slack &&
                             y >= (screen.row - 1) * h - slack && y < screen.row * h + slack;
  const onScreen = (x, y) => x >= 0 && y >= 0 && x < 80 * w && y < 25 * h;
  const found = { left: Infinity, right: -Infinity, top: Infinity, bottom: -Infinity };
  for (let y = top - 3; y < bottom + 3; y++) {
    for (let x = left - 3; x < right + 3; x++) {
      if (!onScreen(x, y) || inCursor(x, y) || rgb(x, y) !== colour) continue;
      found.left = Math.min(found.left, x);
      found.right = Math.max(found.right, x + 1);
      found.top = Math.min(found.top, y);
      found.bottom = Math.max(found.bottom, y + 1);
    }
  }
  const problems = [];
  const size = [found.right - found.left, found.bottom - found.top];
  if (Math.abs(size[0] - (right - left)) > slack || Math.abs(size[1] - (bottom - top)) > slack) {
    problems.push(`${size.join(' x ')} pixels of ${colour}, want ${right - left} x ${bottom - top}`);
  }
  if (Math.abs(found.left - left) > 1 || Math.abs(found.top - top) > 1) problems.push(`at (${found.left}, ${found.top}), want (${left}, ${top})`);
  for (let y = found.top - 1 - slack; y < found.bottom + 1 + slack; y++) {
    for (let x = found.left - 1 - slack; x < found.right + 1 + slack; x++) {
      if (!onScreen(x, y) || inCursor(x, y)) continue;
      const inside = x >= found.left + slack && x < found.right - slack && y >= found.top + slack && y < found.bottom - slack;
      const around = x < found.left - slack || x >= found.right + slack || y < found.top - slack || y >= found.bottom + slack;
      if (inside && rgb(x, y) !== colour) problems.push(`inside it at (${x}, ${y}): ${rgb(x, y)}`);
      if (around && rgb(x, y) !== kPcRgb[0]) problems.push(`around it at (${x}, ${y}): ${rgb(x, y)}`);
    }
  }
  return problems.slice(0, 12);
}

describe('the line glyphs', () => {
  // Each arm of each line glyph 179 to 218 (up, right, down, left; 0 none, 1
  // single, 2 double), as code page 437 draws them.
  const kArms = ('1010 1011 1012 2021 0021 0012 2022 2020 0022 2002 2001 1002 0011 1100 1101 0111 1110 0101 ' +
                 '1111 1210 2120 2200 0220 2202 0222 2220 0202 2222 1202 2101 0212 0121 2100 1200 0210 0120 ' +
                 '2121 1212 1001 0110').split(' ').map((arms) => [...arms].map(Number));
  const kStraight = { across: [32, 196, 205], down: [32, 179, 186] };  // a blank, ─ ═, │ ║

  it('each meets a straight line on every side it has an arm, with as many strokes, and leaves the others bare',
    { timeout: 20000 }, async () => {
      const page = await game.openGame(browser);
      await titleDrawn(page);
      await page.keyboard.press('Control+Backslash');  // the run over: the screen stays as the page is told
      await game.waitForExit(page);
      // Each glyph in a 3 x 3 block of its own: straight lines on its arms' sides.
      const cells = new Uint8Array(4000);
      for (let i = 0; i < 2000; i++) { cells[2 * i] = 32; cells[2 * i + 1] = 7; }
      const place = kArms.map((arms, n) => {
        const column = 1 + 3 * (n % 26), row = 1 + 3 * Math.floor(n / 26);  // its block's corner, from 0
        const put = (c, r, code) => { cells[2 * (r * 80 + c)] = code; };
        put(column, row, 179 + n);
        put(column, row - 1, kStraight.down[arms[0]]);
        put(column + 1, row, kStraight.across[arms[1]]);
        put(column, row + 1, kStraight.down[arms[2]]);
        put(column - 1, row, kStraight.across[arms[3]]);
        return { column, row };
      });
      await page.evaluate((bytes) => window.pcScreen.present(new Uint8Array(bytes), 0, 1, 25), [...cells]);
      const { cellWidth: w, cellHeight: h, rgb } = await game.screenPixels(page);
      const ink = kPcRgb[7];
      // The strokes across an edge: runs of ink along it.
      const runs = (line) => line.reduce((n, on, i) => n + (on && !line[i - 1] ? 1 : 0), 0);
      const problems = [];
      kArms.forEach((arms, n) => {
        const { column, row } = place[n];
        const x0 = column * w, y0 = row * h;
        const edges = [
          { inside: (i) => rgb(x0 + i, y0), outside: (i) => rgb(x0 + i, y0 - 1), length: w },
          { inside: (i) => rgb(x0 + w - 1, y0 + i), outside: (i) => rgb(x0 + w, y0 + i), length: h },
          { inside: (i) => rgb(x0 + i, y0 + h - 1), outside: (i) => rgb(x0 + i, y0 + h), length: w },
          { inside: (i) => rgb(x0, y0 + i), outside: (i) => rgb(x0 - 1, y0 + i), length: h },
        ];
        edges.forEach((edge, arm) => {
          const inside = [], outside = [];
          for (let i = 0; i < edge.length; i++) {
            inside.push(edge.inside(i) === ink);
            outside.push(edge.outside(i) === ink);
          }
          const what = `glyph ${179 + n}, arm ${['up', 'right', 'down', 'left'][arm]}`;
          if (runs(inside) !== arms[arm]) problems.push(`${what}: ${runs(inside)} strokes at its edge, want ${arms[arm]}`);
          if (inside.some((on, i) => on !== outside[i])) problems.push(`${what}: its strokes do not meet the next cell's`);
        });
      });
      assert.deepEqual(problems.slice(0, 12), [], `${problems.length} problems`);
      assert.deepEqual(page.errors, []);
    });
});

describe('a run', { concurrency: true }, () => {
  // The keys pressed: the first at the title; the rest once the first block
  // shows. F1 gives two parts, the second left waiting: the run ends after
  // one block without another key. Ctrl-C is an ordinary key.
  const runs = [
    { keys: ['x', 'x'] },
    { keys: ['Control+C', 'Control+C'] },
    { keys: ['F1'] },
  ];
  for (const { keys } of runs) {
    it(`${keys.join(', then ')}: the stop prompt, one block, the goodbye and status 0`, { timeout: 30000 }, async () => {
      const page = await game.openGame(browser);
      await pressAtTitle(page, keys[0]);
      const screen = await game.waitFor(page, (s) => game.rowText(s, 25) === stopPrompt.glyph[24].join('') && blockOn(s),
        'the stop prompt and a block');
      const block = blockOn(screen);
      assert.deepEqual([block.width, block.height], [5, 3]);
      assert.ok(block.column >= 1 && block.column <= 75 && block.row >= 1 && block.row <= 22, JSON.stringify(block));
      assert.ok(block.fg >= 1 && block.fg <= 15, JSON.stringify(block));
      assert.deepEqual(blockPixelProblems(await game.screenPixels(page), block, screen), []);
      // Nothing else on the screen but the prompt.
      for (let r = 0; r < 3; r++) for (let c = 0; c < 5; c++) screen.cells[block.row - 1 + r][block.column - 1 + c] = { ch: ' ', fg: 7, bg: 0 };
      assert.deepEqual(game.mismatches(screen, stopPrompt), []);
      assert.equal(await page.evaluate(() => window.exitStatus), null);

      for (const key of keys.slice(1)) await page.keyboard.press(key);
      assert.equal(await game.waitForExit(page), 0);
      const end = await game.readScreen(page);
      assert.deepEqual(game.mismatches(end, goodbye), []);
      assert.deepEqual([end.column, end.row], [1, 4]);
      assert.match(await page.textContent('#how'), /status 0\b/);

      // The one block stayed its whole pause on the page's clock.
      const shown = game.blocks(await game.writes(page));
      assert.equal(shown.length, 1);
      assert.ok(shown[0].erasedAt - shown[0].drawnAt >= kFirstPauseMs, `${shown[0].erasedAt - shown[0].drawnAt} ms`);

      // And the page offers another go, from the title.
      await page.click('#again');
      assert.equal(await page.evaluate(() => window.exitStatus), null);
      await titleDrawn(page);
      assert.deepEqual(page.errors, []);
    });
  }

  // A hidden tab's timers, until the page sets window.tabShown: the browser
  // fires a short one late, at the next whole second, and a long one may come
  // a few ms before it is due (its timers keep a clock of their own).
  function hiddenTabTimers() {
    const setTimer = window.setTimeout.bind(window);
    const kEarlyMs = 5;
    window.setTimeout = (callback, ms = 0, ...args) => {
      if (window.tabShown) return setTimer(callback, ms, ...args);
      if (ms > 50) return setTimer(callback, ms - kEarlyMs, ...args);
      const due = performance.now() + ms;
      return setTimer(callback, Math.ceil(due / 1000) * 1000 - performance.now(), ...args);
    };
  }

  it('in a hidden tab: the pauses run long, never short, and the run goes on when it shows again', { timeout: 30000 }, async () => {
    const page = await game.openGame(browser, { initScript: hiddenTabTimers });
    await pressAtTitle(page, 'x');
    await game.waitFor(page, blockOn, 'a block');
    await page.waitForFunction(() => window.writes.filter((w) => w.block).length >= 6, null, { timeout: 10000 });
    await page.evaluate(() => { window.tabShown = true; });
    await page.waitForFunction(() => window.writes.filter((w) => w.block).length >= 9, null, { timeout: 10000 });
    await page.keyboard.press('x');
    assert.equal(await game.waitForExit(page), 0);
    const shown = game.blocks(await game.writes(page));
    assert.ok(shown.length >= 3, `${shown.length} blocks`);
    for (const { drawnAt, erasedAt } of shown) assert.ok(erasedAt - drawnAt >= kFirstPauseMs, `${erasedAt - drawnAt} ms`);
    assert.deepEqual(game.mismatches(await game.readScreen(page), goodbye), []);
  });
});

describe('the interrupt key', { concurrency: true }, () => {
  for (const key of ['Control+Backslash', 'Control+Pause']) {
    it(`${key} at the title: ^C at the cursor and status 255`, { timeout: 20000 }, async () => {
      const page = await game.openGame(browser);
      const before = await titleDrawn(page);
      await page.keyboard.press(key);
      assert.equal(await game.waitForExit(page), 255);
      const after = await game.readScreen(page);
      // "^C" at the cursor, then column 1 of the next row (up one if that scrolled).
      const at = (before.row - 1) * 80 + before.column - 1;
      const lines = Math.floor((at + 2) / 80) + 2 > 25 ? 1 : 0;
      assert.equal(game.flatText(after).slice(at - 80 * lines, at - 80 * lines + 2), '^C');
      assert.deepEqual([after.column, after.row], [1, Math.floor((at + 2) / 80) + 2 - lines]);
      assert.match(await page.textContent('#how'), /status 255\b/);
      assert.deepEqual(page.errors, []);
    });

    it(`${key} during a pause: the pause runs out, the next statement shows, then ^C and status 255`,
      { timeout: 20000 }, async () => {
        const page = await game.openGame(browser);
        await pressAtTitle(page, 'x');
        const block = blockOn(await game.waitFor(page, blockOn, 'a block'));
        await page.keyboard.press(key);
        assert.equal(await game.waitForExit(page), 255);
        // The erase of the block's top row was the next statement; its other
        // rows were never erased.
        const text = game.flatText(await game.readScreen(page));
        const at = (block.row - 1) * 80 + block.column - 1;
        const full = game.kFullBlock.repeat(5);
        assert.deepEqual([text.slice(at, at + 7), text.slice(at + 80, at + 85), text.slice(at + 160, at + 165)],
          ['     ^C', full, full]);
        const log = await game.writes(page);
        const shown = game.blocks(log);
        assert.equal(shown.length, 1);
        assert.ok(shown[0].erasedAt - shown[0].drawnAt >= kFirstPauseMs, `${shown[0].erasedAt - shown[0].drawnAt} ms`);
      });
  }
});

// How the screen sits in the window, in device pixels: its cells and box,
// the band beside it for the page's words, and the room the window gives.
const screenFit = (page) => page.evaluate(() => {
  const ratio = window.devicePixelRatio, box = window.pcScreen.canvas.getBoundingClientRect();
  const band = document.getElementById('band').getBoundingClientRect();
  const px = (r) => ({ left: Math.round(r.left * ratio), top: Math.round(r.top * ratio),
                       width: Math.round(r.width * ratio), height: Math.round(r.height * ratio) });
  return { cellWidth: window.pcScreen.cellWidth, cellHeight: window.pcScreen.cellHeight, ...px(box), band: px(band),
           ratio, roomX: Math.floor(window.innerWidth * ratio), roomY: Math.floor(window.innerHeight * ratio),
           scrollable: document.documentElement.scrollWidth > window.innerWidth ||
                       document.documentElement.scrollHeight > window.innerHeight };
});

// The band for the page's words: 56 CSS pixels high below the screen, or 176 wide at its right.
const kBandBelow = 56, kBandBeside = 176;

// What is wrong with the screen's fit: cells of 9 x 16 font pixels, each a
// whole number of device pixels, all of it in view, not scrolling, clear of
// the band, in the middle of the room the band leaves, and the largest that
// fits beside the band below or at the side. Only where not even one device
// pixel a font pixel fits is the screen shown smaller, as large as fits.
function fitProblems(fit) {
  const problems = [];
  const { cellWidth: w, cellHeight: h, left, top, width, height, roomX, roomY, band, ratio } = fit;
  const scale = w / 9;
  if (!Number.isInteger(scale) || h !== 16 * scale) problems.push(`cells of ${w} x ${h}`);
  const below = Math.ceil(kBandBelow * ratio), beside = Math.ceil(kBandBeside * ratio);
  const fits = (k) => (720 * k <= roomX && 400 * k <= roomY - below) || (720 * k <= roomX - beside && 400 * k <= roomY);
  if (fits(scale) ? width !== 80 * w || height !== 25 * h : fits(1) || width >= 720 || Math.abs(width / height - 1.8) > 0.01) {
    problems.push(`a screen of ${width} x ${height} for cells of ${w} x ${h}`);
  }
  if (left < 0 || top < 0 || left + width > roomX || top + height > roomY) problems.push('not all in view');
  if (fit.scrollable) problems.push('the page scrolls');
  const apart = band.left >= left + width || band.left + band.width <= left || band.top >= top + height || band.top + band.height <= top;
  if (!apart) problems.push('the band lies over the screen');
  const besideIt = band.left > 0;
  const room = besideIt ? [roomX - band.width, roomY] : [roomX, roomY - band.height];
  if (Math.abs(left - (room[0] - left - width)) > 1 || Math.abs(top - (room[1] - top - height)) > 1) problems.push('not in the middle');
  if (fits(scale + 1)) problems.push(`cells of ${9 * scale + 9} x ${16 * scale + 16} fit too`);
  return problems.length ? [JSON.stringify(fit), ...problems] : [];
}

// In the page: null when the end's bar shows and covers none of the screen, else both boxes.
function barOverScreen() {
  const screen = window.pcScreen.canvas.getBoundingClientRect(), bar = document.getElementById('status').getBoundingClientRect();
  const apart = bar.right <= screen.left || bar.left >= screen.right || bar.bottom <= screen.top || bar.top >= screen.bottom;
  return apart && bar.width > 0 ? null : { screen: screen.toJSON(), bar: bar.toJSON() };
}

describe('the window', { concurrency: true }, () => {
  // cellWidth: the size the window's room gives, worked out by hand (a
  // screen shown smaller than its pixels is drawn with cells of 9).
  const cases = [
    { name: 'a large one', open: { width: 1280, height: 720 }, cellWidth: 9 },
    { name: 'a full HD one', open: { width: 1920, height: 1080 }, cellWidth: 18 },
    { name: 'a large one at twice the density', open: { width: 1280, height: 720 }, scale: 2, cellWidth: 27 },
    { name: 'one of 1366 x 768', open: { width: 1366, height: 768 }, cellWidth: 9 },
    { name: 'a tall one', open: { width: 420, height: 1000 }, cellWidth: 9 },
    { name: 'a wide low one, the band beside the screen', open: { width: 1000, height: 420 }, cellWidth: 9 },
    { name: 'a small one, every cell in view', open: { width: 520, height: 260 }, cellWidth: 9 },
    { name: 'made small after the start', open: { width: 1920, height: 1080 }, resize: { width: 600, height: 300 }, cellWidth: 9 },
    { name: 'made large after the start', open: { width: 600, height: 300 }, resize: { width: 1600, height: 1000 }, cellWidth: 18 },
  ];
  for (const { name, open, resize, scale, cellWidth } of cases) {
    it(`${name}: the largest cells that fit, in the middle; the end's bar over none of them`, { timeout: 20000 }, async () => {
      const page = await game.openGame(browser, { viewport: open, deviceScaleFactor: scale });
      await titleDrawn(page);
      if (resize) await page.setViewportSize(resize);
      await page.waitForTimeout(100);
      const fit = await screenFit(page);
      assert.deepEqual(fitProblems(fit), []);
      assert.equal(fit.cellWidth, cellWidth);
      // With a keyboard, no on-screen interrupt key.
      assert.equal(await page.$eval('#interrupt', (e) => getComputedStyle(e).display), 'none');
      // Keys still go to the game.
      await page.keyboard.press('x');
      await game.waitFor(page, (s) => game.rowText(s, 25) === stopPrompt.glyph[24].join(''), 'the stop prompt');
      await page.keyboard.press('Control+Backslash');
      assert.equal(await game.waitForExit(page), 255);
      assert.equal(await page.evaluate(barOverScreen), null);
    });
  }
});

describe('a phone', { concurrency: true }, () => {
  // A tap in the screen's middle, as a finger does.
  async function tap(page) {
    const box = await page.evaluate(() => {
      const r = window.pcScreen.canvas.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 3 };
    });
    await page.touchscreen.tap(box.x, box.y);
  }
  // Nothing that takes text has the focus: no on-screen keyboard comes up.
  const typingFocus = (page) => page.evaluate(() => {
    const e = document.activeElement;
    return e && (e.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(e.tagName)) ? e.outerHTML : null;
  });

  for (const device of ['Pixel 7 landscape', 'Pixel 7']) {
    const pictured = device.endsWith('landscape');
    it(`${device}: taps alone play a run and another, the screen as large as it fits${pictured ? '; pictured for the docs' : ''}`,
      { timeout: 30000 }, async () => {
      const page = await game.openGame(browser, { device });
      await titleDrawn(page);
      assert.deepEqual(fitProblems(await screenFit(page)), []);
      if (pictured) {
        // The README's picture of the page on a phone, taken with the title showing.
        const picture = process.env.QUORVANTELIS_PHONE_PICTURE || path.join(path.dirname(game.pagePath), 'web-phone.png');
        for (let tries = 0; tries < 20; tries++) {
          await game.waitFor(page, (s) => game.blinkPhase(s, title) === 'shown', 'the title shown');
          await page.screenshot({ path: picture });
          if (game.blinkPhase(await game.readScreen(page), title) === 'shown') break;
        }
      }
      await game.logWrites(page);
      await tap(page);
      const screen = await game.waitFor(page, (s) => game.rowText(s, 25) === stopPrompt.glyph[24].join('') && blockOn(s),
        'the stop prompt and a block');
      // Scaled by 2.625: the block's edges may blend, its inside may not.
      assert.deepEqual(blockPixelProblems(await game.screenPixels(page), blockOn(screen), screen, 1), []);
      await tap(page);
      assert.equal(await game.waitForExit(page), 0);
      assert.deepEqual(game.mismatches(await game.readScreen(page), goodbye), []);
      assert.equal(game.blocks(await game.writes(page)).length, 1);
      assert.equal(await typingFocus(page), null);
      // A tap at the end plays again.
      await tap(page);
      await titleDrawn(page);
      assert.equal(await page.evaluate(() => window.exitStatus), null);
      assert.equal(await typingFocus(page), null);
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });

    it(`${device}: the on-screen interrupt key ends the run with status 255; a double tap neither zooms nor scrolls`,
      { timeout: 30000 }, async () => {
        const page = await game.openGame(browser, { device });
        await titleDrawn(page);
        // A double tap: the first starts the run, the second stops it after the block.
        await tap(page);
        await page.waitForTimeout(80);
        await tap(page);
        await game.waitFor(page, blockOn, 'a block');
        await page.waitForTimeout(400);  // as long as a zoom would take
        assert.deepEqual(await page.evaluate(() => [window.visualViewport.scale, window.scrollX, window.scrollY]), [1, 0, 0]);
        // Headless chromium zooms on no double tap of its own: what keeps a
        // phone's browser from it is asked for too. A touch on the screen
        // pans and zooms nothing, and the page may not be scaled.
        const asked = await page.evaluate(() => {
          const r = window.pcScreen.canvas.getBoundingClientRect();
          const chain = [];
          for (let e = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 3); e; e = e.parentElement) {
            chain.push(getComputedStyle(e).touchAction);
          }
          const viewport = document.querySelector('meta[name=viewport]').content;
          return { touchAction: chain.includes('none'), scalable: !/user-scalable=no/.test(viewport) };
        });
        assert.deepEqual(asked, { touchAction: true, scalable: false });
        // The interrupt key: a finger's size, in view, over no cell.
        const control = () => page.evaluate(() => {
          const r = document.getElementById('interrupt').getBoundingClientRect();
          const screen = window.pcScreen.canvas.getBoundingClientRect();
          return { shown: getComputedStyle(document.getElementById('interrupt')).display !== 'none',
                   inView: r.width > 0 && r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight,
                   fingerSized: r.width >= 44 && r.height >= 44,
                   overScreen: r.width > 0 && !(r.right <= screen.left || r.left >= screen.right || r.bottom <= screen.top || r.top >= screen.bottom) };
        });
        assert.deepEqual(await control(), { shown: true, inView: true, fingerSized: true, overScreen: false });
        await page.tap('#interrupt');
        assert.equal(await game.waitForExit(page), 255);
        assert.match(game.flatText(await game.readScreen(page)), /\^C/);
        assert.match(await page.textContent('#how'), /status 255\b/);
        assert.equal(await page.evaluate(barOverScreen), null);
        // Once the game has ended the key takes nothing: it is gone.
        assert.equal((await control()).shown, false);
        // Upright, the page asks for the phone to be turned, over no cell; on its side it need not.
        const turn = await page.evaluate(() => {
          const r = document.getElementById('turn').getBoundingClientRect(), screen = window.pcScreen.canvas.getBoundingClientRect();
          return { shown: r.height > 0, overScreen: r.bottom > screen.top && r.top < screen.bottom };
        });
        assert.deepEqual(turn, { shown: !device.endsWith('landscape'), overScreen: false });
        assert.deepEqual(page.errors, []);
        await page.context().close();
      });
  }
});

describe('phones and tablets, upright and on their side', { concurrency: true }, () => {
  const kDevices = ['iPhone SE', 'iPhone 13', 'Galaxy S9+', 'iPad Mini'].flatMap((name) => [name, `${name} landscape`]);
  for (const device of kDevices) {
    it(`${device}: the screen as large as fits; the interrupt key, the word to turn a phone and the end's bar over no cell`,
      { timeout: 30000 }, async () => {
        const page = await game.openGame(browser, { device });
        await titleDrawn(page);
        assert.deepEqual(fitProblems(await screenFit(page)), []);
        const look = () => page.evaluate(() => {
          const screen = window.pcScreen.canvas.getBoundingClientRect();
          const over = (r) => r.width > 0 && !(r.right <= screen.left || r.left >= screen.right || r.bottom <= screen.top || r.top >= screen.bottom);
          const [key, turn] = ['interrupt', 'turn'].map((id) => document.getElementById(id).getBoundingClientRect());
          return { key: { shown: key.width > 0, fingerSized: key.width >= 44 && key.height >= 44, over: over(key),
                          inView: key.left >= 0 && key.top >= 0 && key.right <= innerWidth && key.bottom <= innerHeight },
                   turn: { shown: turn.width > 0, over: over(turn) }, phone: innerWidth <= 600 && innerHeight > innerWidth };
        });
        const before = await look();
        assert.deepEqual(before.key, { shown: true, fingerSized: true, over: false, inView: true });
        assert.deepEqual(before.turn, { shown: before.phone, over: false });
        await page.tap('#interrupt');
        assert.equal(await game.waitForExit(page), 255);
        assert.equal(await page.evaluate(barOverScreen), null);
        assert.equal((await look()).key.shown, false);
        await page.context().close();
      });
  }
});

describe('the bell', () => {
  // The page's audio, counted: each context it makes and each tone it starts
  // and stops, still sounding as it would. As a browser does (headless
  // chromium does not), a context made before the first key is held
  // suspended until a key has been pressed and the page resumes it.
  function countBeeps() {
    const Real = window.AudioContext;
    let keyPressed = false;
    window.addEventListener('keydown', (event) => { keyPressed ||= event.isTrusted; }, true);
    window.audioContexts = 0;
    window.beeps = [];
    window.AudioContext = class extends Real {
      #held = !keyPressed;
      constructor(...args) {
        super(...args);
        window.audioContexts++;
      }
      get state() { return this.#held ? 'suspended' : super.state; }
      resume() {
        if (!keyPressed) return new Promise(() => {});
        this.#held = false;
        return super.resume();
      }
      createOscillator() {
        const tone = super.createOscillator();
        const beep = {};
        const start = tone.start.bind(tone), stop = tone.stop.bind(tone);
        tone.start = (at) => { beep.start = at; window.beeps.push(beep); start(at); };
        tone.stop = (at) => { beep.stop = at; stop(at); };
        return tone;
      }
    };
  }
  // Each run's host (the page's side of the program, host.js) kept as
  // window.runHost, as the program is given it.
  function keepHost() {
    let make;
    Object.defineProperty(window, 'createQuorvantelis', {
      configurable: true,
      get: () => make && ((module) => { window.runHost = module.host; return make(module); }),
      set: (value) => { make = value; },
    });
  }
  // A statement that changes no cell and rings this many bells, as the
  // program says it to the page.
  const ring = (page, bells) => page.evaluate((count) => {
    const { column, row } = window.pcScreen.cursor;
    window.runHost.present(new Uint8Array(0), 0, column, row, count);
  }, bells);
  const heard = (page) => page.evaluate(() => ({ contexts: window.audioContexts, beeps: window.beeps }));

  it('beeps once for every bell a statement rings, one beep after another, from the first key on', { timeout: 30000 }, async () => {
    const page = await game.openGame(browser, { initScript: `(${countBeeps})(); (${keepHost})();` });
    await titleDrawn(page);
    assert.deepEqual(await heard(page), { contexts: 0, beeps: [] }, 'no audio before the first bell');
    // Before any key the browser lets nothing sound: that bell is not heard,
    // neither now nor later with the others.
    await ring(page, 1);
    assert.deepEqual(await heard(page), { contexts: 1, beeps: [] });
    await pressAtTitle(page, 'x');
    await game.waitFor(page, blockOn, 'a block');
    // One bell alone, then three in one statement.
    for (const bells of [1, 3]) await ring(page, bells);
    const { contexts, beeps } = await heard(page);
    assert.equal(beeps.length, 4, JSON.stringify(beeps));
    assert.equal(contexts, 1);
    beeps.forEach(({ start, stop }, i) => {
      assert.ok(stop > start, `beep ${i + 1}: ${start} to ${stop} s`);
      if (i > 0) assert.ok(start >= beeps[i - 1].stop, `beep ${i + 1} starts at ${start} s, before beep ${i} ends`);
    });
    // The run goes on as it was.
    await page.keyboard.press('x');
    assert.equal(await game.waitForExit(page), 0);
    assert.deepEqual(page.errors, []);
  });
});
