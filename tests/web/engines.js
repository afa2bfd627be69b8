// The three browser engines the page is tried in, each driven its own way
// behind the same few calls: Chromium through Playwright, Firefox through
// puppeteer-core over WebDriver BiDi, WebKitGTK's MiniBrowser through
// WebKitWebDriver (W3C WebDriver over HTTP, in an Xvfb display of its own).
//
//   engine.missing()        why it cannot run here, or null
//   engine.oneTabAtATime    its tabs cannot be open side by side
//   engine.launch()         a browser: open(url, {width, height}) gives a tab, close()
//   tab.evaluate(fn, arg)   fn run in the page with arg (JSON), its result
//   tab.press(key)          'x', 'Enter' or 'Control+Backslash', as a keyboard gives it
//   tab.screenshot()        the tab's view as a PNG, in device pixels
//   tab.goto(url), tab.close()
// A tab records the page's uncaught errors and unhandled rejections from
// its load on: tab.errors() gives them.
'use strict';

const fs = require('node:fs');
const net = require('node:net');
const { spawn, execFileSync } = require('node:child_process');

const which = (command) => {
  try {
    return execFileSync('sh', ['-c', `command -v ${command}`], { encoding: 'utf8' }).trim() || null;
  } catch {
    return null;
  }
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Set in the game's page once it has loaded: its uncaught errors and rejections.
function recordErrors() {
  if (!window.pcScreen || window.pageErrors) return;
  window.pageErrors = [];
  window.addEventListener('error', (event) => window.pageErrors.push(`error: ${event.message}`));
  window.addEventListener('unhandledrejection', (event) => {
    const reason = event.reason;
    window.pageErrors.push(`unhandled rejection: ${reason && (reason.name || reason.message) || String(reason)}`);
  });
}

// Waits for the page's load; on the game's page records its errors.
async function settle(tab) {
  for (const until = Date.now() + 10000; ;) {
    if (await tab.evaluate(() => document.readyState === 'complete')) break;
    if (Date.now() > until) throw new Error('the page did not load');
    await sleep(20);
  }
  await tab.evaluate(recordErrors);
}

const withErrors = (tab) => Object.assign(tab, { errors: () => tab.evaluate(() => window.pageErrors || []) });

const chromium = {
  name: 'chromium',
  missing: () => (which('chromium') || which('chromium-browser') || process.env.CHROMIUM ? null : 'no chromium'),
  async launch() {
    const browser = await require('./page').launch();
    return {
      async open(url, viewport = { width: 1280, height: 720 }) {
        const page = await browser.newPage({ viewport });
        const tab = withErrors({
          evaluate: (fn, arg) => page.evaluate(fn, arg),
          press: (key) => page.keyboard.press(key),
          screenshot: () => page.screenshot({ scale: 'device' }),
          async goto(to) { await page.goto(to); await settle(tab); },
          close: () => page.close(),
          page,
        });
        await tab.goto(url);
        return tab;
      },
      close: () => browser.close(),
    };
  },
};

const kFirefox = process.env.FIREFOX || '/usr/bin/firefox-esr';
const firefox = {
  name: 'firefox',
  missing: () => (fs.existsSync(kFirefox) ? null : `no ${kFirefox}`),
  async launch() {
    const puppeteer = require('puppeteer-core');
    const browser = await puppeteer.launch({ browser: 'firefox', executablePath: kFirefox, headless: true });
    return {
      async open(url, viewport = { width: 1280, height: 720 }) {
        const page = await browser.newPage();
        await page.setViewport(viewport);
        const tab = withErrors({
          evaluate: (fn, arg) => page.evaluate(fn, arg),
          async press(key) {
            const [held, name] = key.includes('+') ? key.split('+') : [null, key];
            if (held) await page.keyboard.down(held);
            await page.keyboard.press(name);
            if (held) await page.keyboard.up(held);
          },
          screenshot: () => page.screenshot(),
          async goto(to) { await page.goto(to); await settle(tab); },
          close: () => page.close(),
          page,
        });
        await tab.goto(url);
        return tab;
      },
      close: () => browser.close(),
    };
  },
};

// WebKitGTK has no headless mode: an Xvfb of its own, on the first display
// number free in QUORVANTELIS_X_DISPLAYS (first-last).
const kMiniBrowser = process.env.MINIBROWSER ||
  ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', '/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser']
    .find((file) => fs.existsSync(file)) || '';

async function startXvfb() {
  const [first, last] = (process.env.QUORVANTELIS_X_DISPLAYS || '90-99').split('-').map(Number);
  for (let display = first; display <= last; display++) {
    if (fs.existsSync(`/tmp/.X${display}-lock`)) continue;
    const server = spawn('Xvfb', [`:${display}`, '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'], { stdio: 'ignore' });
    let ended = false;
    server.on('exit', () => { ended = true; });
    for (let i = 0; i < 50 && !ended && !fs.existsSync(`/tmp/.X11-unix/X${display}`); i++) await sleep(50);
    if (!ended) return { display: `:${display}`, stop: () => server.kill() };
  }
  throw new Error(`no free X display in ${first}-${last}`);
}

const freePort = () => new Promise((resolve) => {
  const server = net.createServer().listen(0, '127.0.0.1', () => {
    const { port } = server.address();
    server.close(() => resolve(port));
  });
});

// WebDriver's key values for the keys the tests press.
const kWebDriverKeys = { Control: '\uE009', Enter: '\uE007', Backslash: '\\' };

const webkit = {
  name: 'webkit',
  oneTabAtATime: true,
  missing: () => (!which('WebKitWebDriver') ? 'no WebKitWebDriver (webkit2gtk-driver)'
    : !kMiniBrowser ? 'no MiniBrowser' : !which('Xvfb') ? 'no Xvfb' : null),
  async launch() {
    const x = await startXvfb();
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env: { ...process.env, DISPLAY: x.display }, stdio: 'ignore' });
    const base = `http://127.0.0.1:${port}`;
    const call = async (method, path, body) => {
      const response = await fetch(base + path, { method, headers: { 'content-type': 'application/json' },
                                                  body: body === undefined ? undefined : JSON.stringify(body) });
      const { value } = await response.json();
      if (value && value.error) throw new Error(`WebDriver ${path}: ${value.error}: ${value.message}`);
      return value;
    };
    for (let i = 0; ; i++) {
      try { await call('GET', '/status'); break; } catch (error) { if (i > 100) throw error; await sleep(50); }
    }
    const tabs = [];
    const browser = {
      // Each tab is a MiniBrowser of its own, a session; the driver keeps one
      // at a time.
      async open(url, viewport = { width: 1280, height: 720 }) {
        for (const tab of [...tabs]) await tab.close();
        const { sessionId } = await call('POST', '/session', { capabilities: { alwaysMatch: {
          'webkitgtk:browserOptions': { binary: kMiniBrowser, args: ['--automation'] } } } });
        const at = `/session/${sessionId}`;
        // The window's size less its frame is the view's.
        await call('POST', `${at}/window/rect`, { x: 0, y: 0, ...viewport });
        const seen = await call('POST', `${at}/execute/sync`, { script: 'return [innerWidth, innerHeight]', args: [] });
        await call('POST', `${at}/window/rect`, { width: 2 * viewport.width - seen[0], height: 2 * viewport.height - seen[1] });
        const tab = withErrors({
          evaluate: (fn, arg) => call('POST', `${at}/execute/sync`,
            { script: `return (${fn})(arguments[0]);`, args: [arg === undefined ? null : arg] }),
          press(key) {
            const names = key.split('+').map((name) => kWebDriverKeys[name] || name);
            const actions = [...names.map((value) => ({ type: 'keyDown', value })),
                             ...names.reverse().map((value) => ({ type: 'keyUp', value }))];
            return call('POST', `${at}/actions`, { actions: [{ type: 'key', id: 'keyboard', actions }] });
          },
          async screenshot() { return Buffer.from(await call('GET', `${at}/screenshot`), 'base64'); },
          async goto(to) { await call('POST', `${at}/url`, { url: to }); await settle(tab); },
          async close() { tabs.splice(tabs.indexOf(tab), 1); await call('DELETE', at).catch(() => {}); },
        });
        tabs.push(tab);
        await tab.goto(url);
        return tab;
      },
      async close() {
        for (const tab of [...tabs]) await tab.close();
        driver.kill();
        x.stop();
      },
    };
    return browser;
  },
};

module.exports = { engines: [chromium, firefox, webkit], sleep };
