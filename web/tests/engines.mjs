// The page in the other engines a modder may open it in: Firefox, driven by puppeteer-core over
// WebDriver BiDi, and WebKit (WebKitGTK's MiniBrowser on a virtual X display), driven by
// WebKitWebDriver over the W3C WebDriver protocol. Both are wrapped in one small interface, so
// that one flow runs in each:
//
//   evaluate(fn, ...args)     fn's result, run in the page (args as JSON)
//   waitFor(fn, ...args)      resolves once fn holds in the page
//   setFiles(selector, paths) the file chooser, as a user fills it
//   type(selector, text)      keys typed at the end of a field's text
//   press(...keys)            a chord on the focused element: press('Control', 'Shift', 'z')
//   click(selector)
//   saved(count)              the next `count` downloads, [{ name, bytes }], once complete
//   errors()                  the page's uncaught errors so far
//   close()
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import { pagePath, temporaryDirectory } from './harness.mjs';

// A busy machine may take a while to answer; a state that never comes fails the test.
const patience = 60000;

/// Resolves once `done()` holds, looking every 50 ms.
export async function until(done, what) {
  for (const start = Date.now(); Date.now() - start < patience;) {
    if (await done()) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`gave up waiting for ${what}`);
}

/// Reads the files a browser wrote into `directory` and removes them, so that the next save of
/// the same names is not renamed by the browser.
function takeFiles(paths) {
  return paths.map((file) => {
    const bytes = fs.readFileSync(file);
    fs.rmSync(file);
    return { name: path.basename(file), bytes };
  });
}

const ready = () => document.body.dataset.ready === 'true';

// ---- Firefox ----

export async function firefox() {
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: process.env.LVLTEXT_FIREFOX || '/usr/bin/firefox-esr',
    headless: true,
    protocolTimeout: patience,
  });
  // Firefox writes a download to a ".part" file and renames it at the end; BiDi tells the end
  // (with the file's path), which puppeteer does not pass on: it is asked for here.
  const ended = [];
  browser.connection.on('browsingContext.downloadEnd', (event) => ended.push(event));
  await browser.connection.send('session.subscribe', { events: ['browsingContext.downloadEnd'] });
  const downloads = temporaryDirectory();
  const context = await browser.createBrowserContext({ downloadBehavior: { policy: 'allow', downloadPath: downloads } });
  const page = await context.newPage();
  page.setDefaultTimeout(patience);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(pathToFileURL(pagePath).href);
  await page.waitForFunction(ready);

  return {
    name: 'Firefox',
    errors: async () => errors,
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    waitFor: (fn, ...args) => page.waitForFunction(fn, { polling: 50 }, ...args),
    setFiles: async (selector, paths) => (await page.$(selector)).uploadFile(...paths),
    type: async (selector, text) => {
      await page.evaluate((selector) => {
        const field = document.querySelector(selector);
        field.focus();
        field.setSelectionRange(field.value.length, field.value.length);
      }, selector);
      await page.keyboard.type(text);
    },
    press: async (...keys) => {
      for (const key of keys) await page.keyboard.down(key);
      for (const key of keys.reverse()) await page.keyboard.up(key);
    },
    click: (selector) => page.click(selector),
    saved: async (count) => {
      await until(() => ended.length >= count, `${count} downloads`);
      const done = ended.splice(0, count);
      const failed = done.filter((event) => event.status !== 'complete');
      if (failed.length > 0) throw new Error(`downloads not complete: ${JSON.stringify(failed)}`);
      return takeFiles(done.map((event) => event.filepath));
    },
    close: () => browser.close(),
  };
}

// ---- WebKit ----

const webdriverKeys = { Control: '\uE009', Shift: '\uE008', Alt: '\uE00A', Meta: '\uE03D' };

/// A process started for the test, ended with it.
function started(command, args, options) {
  const child = spawn(command, args, options);
  child.on('error', (error) => { child.failure = error; });
  return child;
}

/// A free port on the loopback interface, for the driver to listen on.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/// Xvfb on the first free display, which it tells through a pipe once it accepts clients.
async function virtualDisplay() {
  const xvfb = started(process.env.LVLTEXT_XVFB || 'Xvfb',
                       ['-displayfd', '3', '-nolisten', 'tcp', '-screen', '0', '1280x1024x24'],
                       { stdio: ['ignore', 'ignore', 'inherit', 'pipe'] });
  const display = await new Promise((resolve, reject) => {
    let told = '';
    xvfb.stdio[3].on('data', (data) => {
      told += data;
      if (told.includes('\n')) resolve(`:${told.trim()}`);
    });
    xvfb.on('exit', (status) => reject(new Error(`Xvfb ended with status ${status}`)));
    xvfb.on('error', reject);
  });
  return { xvfb, display };
}

export async function webkit() {
  const { xvfb, display } = await virtualDisplay();
  // The browser keeps its storage under a home of its own, and saves downloads into the folder
  // its XDG user directories name.
  const home = temporaryDirectory();
  const downloads = path.join(home, 'downloads');
  fs.mkdirSync(downloads);
  fs.mkdirSync(path.join(home, '.config'));
  fs.writeFileSync(path.join(home, '.config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
  const environment = { ...process.env, DISPLAY: display, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'),
                        XDG_DATA_HOME: path.join(home, '.local', 'share'), XDG_CACHE_HOME: path.join(home, '.cache') };
  let driver;
  let address;
  async function call(method, where, body) {
    const response = await fetch(address + where, {
      method, headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`${method} ${where}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  }
  const stop = () => {
    if (driver) driver.kill();
    xvfb.kill();
  };
  // The port found free may be taken by another program before the driver listens on it: the
  // driver then ends, and is started again on another.
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    address = `http://127.0.0.1:${port}`;
    driver = started(process.env.LVLTEXT_WEBKIT_DRIVER || 'WebKitWebDriver', [`--port=${port}`],
                     { stdio: ['ignore', 'ignore', 'inherit'], env: environment });
    try {
      await until(async () => {
        if (driver.failure || driver.exitCode !== null) throw driver.failure || new Error('WebKitWebDriver ended');
        try {
          return (await call('GET', '/status')).ready;
        } catch (error) {
          return error.cause && error.cause.code === 'ECONNREFUSED' ? false : Promise.reject(error);
        }
      }, 'WebKitWebDriver to listen');
      break;
    } catch (error) {
      driver.kill();
      if (attempt === 3) {
        stop();
        throw error;
      }
    }
  }
  let session;
  try {
    session = (await call('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': {
            binary: process.env.LVLTEXT_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
            args: ['--automation'],
          },
          timeouts: { script: patience, pageLoad: patience },
        },
      },
    })).sessionId;
  } catch (error) {
    stop();
    throw error;
  }
  const command = (method, where, body) => call(method, `/session/${session}${where}`, body);
  const evaluate = (fn, ...args) => command('POST', '/execute/sync', {
    // A promise returned is waited for.
    script: `return (${fn}).apply(null, arguments);`, args,
  });
  const find = async (selector) => Object.values(await command('POST', '/element', { using: 'css selector', value: selector }))[0];
  const waitFor = (fn, ...args) => until(() => evaluate(fn, ...args), `${fn} in WebKit`);

  await command('POST', '/url', { url: pathToFileURL(pagePath).href });
  await waitFor(ready);
  // WebKit writes a download straight to its final name and tells no one when it is done, so
  // the bytes the page offers are taken where it hands them to the browser (the Blob behind the
  // link it clicks), and a download counts as complete once its file holds exactly those.
  await evaluate(() => {
    window.lvltextTest = { offered: [], errors: [] };
    const blobs = new Map();
    const createObjectURL = URL.createObjectURL;
    URL.createObjectURL = (object) => {
      const url = createObjectURL.call(URL, object);
      blobs.set(url, object);
      return url;
    };
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function clickLink() {
      if (this.download && blobs.has(this.href)) window.lvltextTest.offered.push({ name: this.download, blob: blobs.get(this.href) });
      return click.call(this);
    };
    window.addEventListener('error', (event) => window.lvltextTest.errors.push(event.message));
    window.addEventListener('unhandledrejection', (event) => window.lvltextTest.errors.push(String(event.reason)));
  });

  return {
    name: 'WebKit',
    errors: () => evaluate(() => window.lvltextTest.errors),
    evaluate,
    waitFor,
    setFiles: async (selector, paths) => command('POST', `/element/${await find(selector)}/value`, { text: paths.join('\n') }),
    // Keys sent to a field that is not focused are typed at the end of its text.
    type: async (selector, text) => {
      await evaluate(() => document.activeElement && document.activeElement.blur());
      await command('POST', `/element/${await find(selector)}/value`, { text });
    },
    press: (...keys) => {
      const values = keys.map((key) => webdriverKeys[key] || key);
      return command('POST', '/actions', {
        actions: [{
          type: 'key', id: 'keyboard',
          actions: [...values.map((value) => ({ type: 'keyDown', value })),
                    ...values.reverse().map((value) => ({ type: 'keyUp', value }))],
        }],
      });
    },
    // The driver scrolls an element out of sight to the window's top edge, under the page's
    // sticky room line, and then finds the click intercepted: it is brought into the middle
    // first, as a person scrolls to it.
    click: async (selector) => {
      await evaluate((selector) => document.querySelector(selector).scrollIntoView({ block: 'center' }), selector);
      await command('POST', `/element/${await find(selector)}/click`, {});
    },
    saved: async (count) => {
      await waitFor((count) => window.lvltextTest.offered.length >= count, count);
      const offered = await evaluate(async (count) => Promise.all(window.lvltextTest.offered.splice(0, count).map(
        async ({ name, blob }) => ({ name, hex: Array.from(new Uint8Array(await blob.arrayBuffer()), (b) => b.toString(16).padStart(2, '0')).join('') }))), count);
      const files = offered.map(({ name, hex }) => ({ file: path.join(downloads, name), bytes: Buffer.from(hex, 'hex') }));
      await until(() => files.every(({ file, bytes }) => fs.existsSync(file) && fs.readFileSync(file).equals(bytes)),
                 `WebKit to download ${offered.map(({ name }) => name).join(', ')} as offered`);
      return takeFiles(files.map(({ file }) => file));
    },
    close: async () => {
      try {
        await command('DELETE', '');
      } finally {
        stop();
      }
    },
  };
}
