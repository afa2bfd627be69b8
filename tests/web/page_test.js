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

  it("is drawn in the PC's colours on black, and pictured for the docs", { timeout: 20000 }, async () => {
    const page = await game.openGame(browser);
    await titleDrawn(page);
    await page.waitForTimeout(100);  // the terminal draws at the next frames
    // Per row: the colours its glyphs are drawn in, and their backgrounds.
    const drawn = await page.evaluate(() => [...document.querySelectorAll('.xterm-rows > div')].map((row) => {
      const spans = [...row.querySelectorAll('span')].filter((s) => s.textContent.trim() !== '');
      const rgb = (text) => text.replace(/[^0-9,]/g, '');
      return { fg: [...new Set(spans.map((s) => rgb(getComputedStyle(s).color)))].sort(),
               bg: [...new Set(spans.map((s) => rgb(getComputedStyle(s).backgroundColor)))] };
    }));
    assert.equal(drawn.length, 25);
    drawn.forEach((row, r) => {
      const steady = new Set(), blinking = new Set();
      title.color[r].forEach((c, i) => {
        if (c !== '.') (title.blink[r][i] === '*' ? blinking : steady).add(kPcRgb[parseInt(c, 16)]);
      });
      const extra = row.fg.filter((rgb) => !steady.has(rgb) && !blinking.has(rgb));
      assert.deepEqual(extra, [], `row ${r + 1}: colours not in the picture`);
      for (const rgb of steady) assert.ok(row.fg.includes(rgb), `row ${r + 1}: no glyph in rgb(${rgb})`);
      // The terminal's own black (#2e3436) would show here.
      assert.ok(row.bg.every((rgb) => rgb === '0,0,0' || rgb === '0,0,0,0'), `row ${r + 1}: background ${row.bg}`);
    });
    // Every one of the 16, as the terminal draws the colour number the game
    // sends for it (the PC's blue is the terminal's colour 4, and so on).
    const kAnsiOfPc = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15];
    const palette = await page.evaluate((ansi) => ansi.map((n) => {
      const probe = document.createElement('span');
      probe.className = `xterm-fg-${n} xterm-bg-${n}`;
      document.querySelector('.xterm-rows > div').append(probe);
      const style = getComputedStyle(probe);
      const seen = [style.color, style.backgroundColor].map((text) => text.replace(/[^0-9,]/g, ''));
      probe.remove();
      return seen;
    }), kAnsiOfPc);
    assert.deepEqual(palette, kPcRgb.map((rgb) => [rgb, rgb]));
    // The picture for the README, taken with the title showing.
    const picture = process.env.QUORVANTELIS_PICTURE || path.join(path.dirname(game.pageUrl.slice(7)), 'web.png');
    for (let tries = 0; tries < 20; tries++) {
      await game.waitFor(page, (s) => game.blinkPhase(s, title) === 'shown', 'the title shown');
      await page.waitForTimeout(30);
      await page.screenshot({ path: picture });
      if (game.blinkPhase(await game.readScreen(page), title) === 'shown') break;
    }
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

describe('the window', { concurrency: true }, () => {
  const cases = [
    { name: 'a large one: the full font size', open: { width: 1280, height: 720 }, shrunk: false },
    { name: 'a small one: a smaller font, every cell in view', open: { width: 520, height: 260 }, shrunk: true },
    { name: 'made small after the start: the font shrinks', open: { width: 1280, height: 720 }, resize: { width: 600, height: 300 }, shrunk: true },
  ];
  for (const { name, open, resize, shrunk } of cases) {
    it(name, { timeout: 20000 }, async () => {
      const page = await game.openGame(browser, { viewport: open });
      await titleDrawn(page);
      const view = resize || open;
      if (resize) await page.setViewportSize(resize);
      await page.waitForTimeout(200);
      const seen = await page.evaluate(() => {
        const box = window.term.element.querySelector('.xterm-screen').getBoundingClientRect();
        return { left: box.left, top: box.top, right: box.right, bottom: box.bottom,
                 cols: window.term.cols, rows: window.term.rows, size: window.term.options.fontSize };
      });
      assert.deepEqual([seen.cols, seen.rows], [80, 25]);
      assert.ok(seen.left >= 0 && seen.top >= 0 && seen.right <= view.width && seen.bottom <= view.height, JSON.stringify(seen));
      assert.equal(seen.size < 20, shrunk, `font size ${seen.size}`);
      // Keys still go to the game.
      await page.keyboard.press('x');
      await game.waitFor(page, (s) => game.rowText(s, 25) === stopPrompt.glyph[24].join(''), 'the stop prompt');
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
  const ring = (page, bells) => page.evaluate((data) => new Promise((resolve) => window.term.write(data, resolve)), bells);
  const heard = (page) => page.evaluate(() => ({ contexts: window.audioContexts, beeps: window.beeps }));

  it('beeps once for every BEL the terminal is sent, one beep after another, from the first key on', { timeout: 20000 }, async () => {
    const page = await game.openGame(browser, { initScript: countBeeps });
    await titleDrawn(page);
    assert.deepEqual(await heard(page), { contexts: 0, beeps: [] }, 'no audio before the first bell');
    // Before any key the browser lets nothing sound: that bell is not heard,
    // neither now nor later with the others.
    await ring(page, '\x07');
    assert.deepEqual(await heard(page), { contexts: 1, beeps: [] });
    await pressAtTitle(page, 'x');
    await game.waitFor(page, blockOn, 'a block');
    // One bell alone, then three in one write, as the game's bytes come.
    for (const bells of ['\x07', '\x07\x07\x07']) await ring(page, bells);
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
