// The compiled reader of patch scripts, as the page's binding offers it (readScript), gives the
// lists that the native lvltext-lists writes from the same script, byte for byte, and tells
// what it cannot take with its line and column.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, openPage, dataDir, temporaryDirectory, runProgram } from './harness.mjs';

let browser;
let page;
before(async () => {
  browser = await launch();
  page = await openPage(browser);
});
after(async () => { await browser.close(); });

/// readScript's answer for these bytes, parsed.
async function readScript(bytes, episode) {
  const json = await page.evaluate(async ({ hex, episode }) => {
    const module = await createLvltextModule();
    const bytes = new Uint8Array(hex.match(/../g)?.map((h) => parseInt(h, 16)) ?? []);
    return module.readScript(bytes, episode);
  }, { hex: Buffer.from(bytes).toString('hex'), episode });
  return JSON.parse(json);
}

/// The list file's lines as lvltext-lists wrote them, in hexadecimal (CR LF ends each; a line
/// that ends in CR has one more CR before it).
function listLines(file) {
  const data = fs.readFileSync(file).toString('latin1');
  const lines = data.split('\r\n').slice(0, -1);
  return lines.map((line) => Buffer.from(line.endsWith('\r') ? line.slice(0, -1) : line,
    'latin1').toString('hex').toUpperCase());
}

test('every golden script gives the lists lvltext-lists writes', async () => {
  let compared = 0;
  for (const scenario of fs.readdirSync(dataDir).sort()) {
    for (const folder of ['input', 'expected']) {
      for (const episode of [6, 5]) {
        const scriptFile = path.join(dataDir, scenario, folder, `Q${episode}PATCHFILE.TXT`);
        if (!fs.existsSync(scriptFile)) continue;
        const bytes = fs.readFileSync(scriptFile);
        const read = await readScript(bytes, episode);
        const work = temporaryDirectory();
        fs.copyFileSync(scriptFile, path.join(work, `Q${episode}PATCHFILE.TXT`));
        const { status } = runProgram('lvltext-lists', work, [String(episode)]);
        assert.equal(status, read.readable ? 0 : 1, scriptFile);
        if (read.readable) {
          assert.deepEqual(read.entries.map((level) => level.hex),
            listLines(path.join(work, `${episode}ENTER.TXT`)), scriptFile);
          assert.deepEqual(read.names.map((level) => level.hex),
            listLines(path.join(work, `${episode}NAMES.TXT`)), scriptFile);
        }
        fs.rmSync(work, { recursive: true });
        compared += 1;
      }
    }
  }
  assert.ok(compared >= 20, `${compared} scripts compared`);
});

test('what cannot be taken is told with its line, column and level', async () => {
  const script = Buffer.from('%ext VX5\r\n%patch $20040 "x" $00\r\n%patch $10000 $90\r\n'
    + '%patch $31B18 $20000040RL\r\n%patch $31B1C $20000050RL\r\n', 'latin1');
  const read = await readScript(script, 5);
  assert.equal(read.readable, false);
  assert.equal(read.ended, false);
  assert.deepEqual(read.entries.map((level) => level.text), ['x']);
  assert.equal(read.entries[0].scriptLine, 4);
  assert.deepEqual(read.problems.map(({ line, column, list, level, fatal }) =>
    ({ line, column, list, level, fatal })), [
    { line: 6, column: 1, list: null, level: null, fatal: true },
    { line: 5, column: 15, list: 'entries', level: 2, fatal: true },
    { line: 3, column: 8, list: null, level: null, fatal: false },
  ]);
});
