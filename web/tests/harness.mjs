// Opens lvltext.html from its file in headless chromium and drives it as a user does: file
// chooser, typing, buttons, downloads. Paths come from the environment that CTest sets.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

export const pagePath = process.env.LVLTEXT_PAGE;
export const dataDir = process.env.LVLTEXT_DATA_DIR;
export const nativeDir = process.env.LVLTEXT_NATIVE_DIR;
export const artifactsDir = process.env.LVLTEXT_ARTIFACTS;

export async function launch() {
  return chromium.launch({ executablePath: process.env.LVLTEXT_CHROMIUM || '/usr/bin/chromium' });
}

/// A page in a context of its own (its own storage), ready to use.
export async function openPage(browser, options = {}) {
  return openTab(await browser.newContext({ acceptDownloads: true, ...options }));
}

/// One more page in `context`: a tab beside the others, sharing their storage.
export async function openTab(context) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(pathToFileURL(pagePath).href);
  await page.waitForSelector('body[data-ready="true"]');
  page.errors = errors;
  await settled(page);
  return page;
}

/// Opens `files` with the file chooser, as a user does, and waits for the page's answer.
export async function openLists(page, files) {
  // The message of an earlier opening must not be taken for this one's.
  await page.evaluate(() => { document.querySelector('#messages').textContent = ''; });
  await page.setInputFiles('#open-files', files);
  await page.waitForFunction(() => /^Opened /.test(document.querySelector('#messages').textContent));
  await settled(page);
}

/// Stops the page's clock: from now on time moves in the page only when the test moves it
/// (`page.clock.runFor`), so what the page does after a pause does not depend on how fast this
/// machine runs the test.
export async function holdClock(page) {
  await page.clock.install();
  // Far enough ahead that the page's clock, running until then, cannot have passed it.
  await page.clock.pauseAt(Date.now() + 60000);
}

/// Waits until `done()` holds, looking every 50 ms for at most ten seconds. For what the browser
/// tells the test on its own way, such as downloads, which may come after the page's message
/// about them.
export async function eventually(done) {
  for (let waited = 0; !done() && waited < 10000; waited += 50) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/// The files of `names` in a scenario's input folder under tests/data; all of them when no names
/// are given.
export function listsOf(scenario, names = fs.readdirSync(path.join(dataDir, scenario, 'input'))) {
  return names.map((name) => path.join(dataDir, scenario, 'input', name));
}

/// True when a scenario under tests/data is a plain run of lvltext6 or lvltext5, the run the
/// page makes: its expected script is the one written from its lists. With --help or --version
/// nothing is written, and --into writes into a mod's own script instead.
export function isPlainRun(scenario) {
  const folder = path.join(dataDir, scenario);
  const program = fs.readFileSync(path.join(folder, 'program'), 'latin1').trim();
  if (program !== 'lvltext6' && program !== 'lvltext5') return false;
  const argumentsFile = path.join(folder, 'arguments');
  const args = fs.existsSync(argumentsFile) ? fs.readFileSync(argumentsFile, 'latin1').split('\n') : [];
  return !args.some((arg) => arg === '--help' || arg === '--version' || arg === '--into' || arg.startsWith('--into='));
}

/// Waits until the page shows the report of its lists as they are now: the check runs in a
/// worker, so its answer comes after the edit.
export async function settled(page) {
  await page.evaluate(() => window.lvltextPage.whenSettled());
}

export async function reload(page) {
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  await settled(page);
}

// Chromium drops a download that comes after about ten others within a few seconds, which a
// test that saves after each edit would reach; a person clicking does not.
const downloadSpacing = 400;
const lastDownload = new WeakMap();

/// The bytes the page offers for download when `selector` is clicked.
export async function downloadFrom(page, selector) {
  await settled(page);
  const wait = (lastDownload.get(page) || 0) + downloadSpacing - Date.now();
  if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
  lastDownload.set(page, Date.now());
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
  const file = await download.path();
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(file) };
}

/// The figures of the room line: "<used> of <available> bytes, ...".
export async function room(page) {
  await settled(page);
  const line = await page.textContent('#room-line');
  const match = /^(\d+) of (\d+) bytes, (\d+) (left|over)$/.exec(line);
  if (!match) throw new Error(`unexpected room line: ${line}`);
  return { used: Number(match[1]), available: Number(match[2]), line };
}

export function temporaryDirectory() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'lvltext-web-'));
}

/// Runs a native program in `directory`; its exit status and output.
export function runProgram(program, directory, args = []) {
  try {
    const stdout = execFileSync(path.join(nativeDir, program), args, {
      cwd: directory, input: '', encoding: 'latin1', stdio: ['pipe', 'pipe', 'pipe'],
    });
    return { status: 0, stdout };
  } catch (error) {
    if (error.status === undefined || error.status === null) throw error;
    return { status: error.status, stdout: error.stdout };
  }
}

/// lvltext-check's report (JSON) on the episode's lists in `directory`.
export function checkedReport(directory, episode) {
  const { stdout } = runProgram('lvltext-check', directory, ['--json', String(episode)]);
  return JSON.parse(stdout).episodes[0];
}

/// What lvltext-check says about the room for the lists in `directory`.
export function checkedRoom(directory, episode) {
  return checkedReport(directory, episode).room;
}

/// The report the page shows.
export async function pageReport(page) {
  await settled(page);
  return page.evaluate(() => window.lvltextPage.latest().report);
}

/// Saves both lists from the page into `directory` under the names the page gives them.
export async function saveListsInto(page, directory) {
  for (const selector of ['#save-entries', '#save-names']) {
    const { name, bytes } = await downloadFrom(page, selector);
    fs.writeFileSync(path.join(directory, name), bytes);
  }
}

/// The rows of both lists as the page holds them, in hexadecimal.
export async function rowsOf(page) {
  return page.evaluate(() => {
    const work = window.lvltextPage.work();
    // An empty line held only to reach a later one is null.
    const hex = (rows) => rows.map((row) => Array.from(row || [], (b) => b.toString(16).padStart(2, '0')).join(''));
    return { episode: work.episode, entries: hex(work.entries.rows), names: hex(work.names.rows) };
  });
}

export function screenshotPath(name) {
  fs.mkdirSync(artifactsDir, { recursive: true });
  return path.join(artifactsDir, name);
}

/// A folder for the stubbed directory picker: files by name, each with its bytes and time. Run
/// in the page (context.addInitScript(folderStub, [[[name, hex], ...], folderName])).
export function folderStub([files, folderName]) {
  const disk = new Map();
  const locked = new Set();
  let gone = false;
  let clock = 1000;
  const fromHex = (hex) => new Uint8Array((hex.match(/../g) || []).map((pair) => parseInt(pair, 16)));
  for (const [name, hex] of files) disk.set(name, { bytes: fromHex(hex), lastModified: clock++ });
  const fileHandle = (name) => ({
    kind: 'file', name,
    getFile: async () => new File([disk.get(name).bytes], name, { lastModified: disk.get(name).lastModified }),
    createWritable: async () => {
      if (locked.has(name)) throw new DOMException(`${name} is locked by another program`, 'NoModificationAllowedError');
      const parts = [];
      return {
        write: async (data) => { parts.push(new Uint8Array(data instanceof Blob ? await data.arrayBuffer() : data)); },
        abort: async () => { parts.length = 0; },
        close: async () => {
          const bytes = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
          let at = 0;
          for (const part of parts) { bytes.set(part, at); at += part.length; }
          disk.set(name, { bytes, lastModified: clock++ });
        },
      };
    },
  });
  const directory = {
    kind: 'directory', name: folderName,
    entries: async function* entries() {
      if (gone) throw new DOMException(`${folderName} is not there`, 'NotFoundError');
      for (const name of [...disk.keys()]) yield [name, fileHandle(name)];
    },
    removeEntry: async (name) => { disk.delete(name); },
    getFileHandle: async (name, options = {}) => {
      if (gone) throw new DOMException(`${folderName} is not there`, 'NotFoundError');
      if (!disk.has(name)) {
        if (!options.create) throw new DOMException(`${name} is not there`, 'NotFoundError');
        disk.set(name, { bytes: new Uint8Array(0), lastModified: clock++ });
      }
      return fileHandle(name);
    },
  };
  window.showDirectoryPicker = async () => directory;
  // For the test: what is on disk, and a change made there by another program.
  window.folderFiles = () => Object.fromEntries([...disk].map(([name, file]) => [name, Array.from(file.bytes, (b) => b.toString(16).padStart(2, '0')).join('')]));
  window.changeOnDisk = (name, hex) => disk.set(name, { bytes: fromHex(hex), lastModified: clock++ });
  // A file that another program holds open, and a folder removed after it was opened.
  window.lockFile = (name) => locked.add(name);
  window.removeFolder = () => { gone = true; };
}

/// What `lvltext<episode> --into <name>` writes into the script `script` (bytes) from the lists
/// `lists` ({ name: bytes or latin1 text }): the script, and how many other lines it says it kept.
export function nativeInto(episode, name, script, lists) {
  const directory = temporaryDirectory();
  fs.writeFileSync(path.join(directory, name), script);
  for (const [list, bytes] of Object.entries(lists)) fs.writeFileSync(path.join(directory, list), bytes, 'latin1');
  const { status, stdout } = runProgram(`lvltext${episode}`, directory, ['--into', name]);
  if (status !== 0) throw new Error(`lvltext${episode} --into ${name} failed with status ${status}`);
  return { script: fs.readFileSync(path.join(directory, name)), kept: Number(stdout.match(/kept its (\d+) other lines/)[1]) };
}
