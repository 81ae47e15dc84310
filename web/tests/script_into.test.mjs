// The page's binding writes the level texts of its rows into a script opened in it (scriptInto)
// with the code of "lvltext6 --into": for every scenario of the programs run with --into, the
// same script byte for byte and the same number of other lines kept, or no script and a reason
// where the program writes nothing.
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

const hex = (bytes) => Buffer.from(bytes).toString('hex');

/// scriptInto's answer, with the lists given as the page gives its rows: the lines the compiled
/// reader reads from the list files, joined by LF.
async function scriptInto(script, episode, entryList, nameList, name) {
  return page.evaluate(async ({ script, episode, entryList, nameList, name }) => {
    const module = await createLvltextModule();
    const bytes = (text) => new Uint8Array(text.match(/../g)?.map((h) => parseInt(h, 16)) ?? []);
    const rows = (list) => {
      const lines = module.readList(bytes(list)).lines;
      const joined = [];
      lines.forEach((line, i) => { if (i > 0) joined.push(10); joined.push(...line); });
      return new Uint8Array(joined);
    };
    const made = module.scriptInto(bytes(script), episode, rows(entryList), rows(nameList), name);
    return {
      script: made.script === null ? null : Array.from(made.script, (b) => b.toString(16).padStart(2, '0')).join(''),
      keptLines: made.keptLines,
      problems: made.problems,
    };
  }, { script: hex(script), episode, entryList: hex(entryList), nameList: hex(nameList), name });
}

test('scriptInto writes what the programs write with --into', async () => {
  let compared = 0;
  for (const scenario of fs.readdirSync(dataDir).sort()) {
    const folder = path.join(dataDir, scenario);
    const program = fs.readFileSync(path.join(folder, 'program'), 'latin1').trim();
    const argumentsFile = path.join(folder, 'arguments');
    if (!/^lvltext[56]$/.test(program) || !fs.existsSync(argumentsFile)) continue;
    const args = fs.readFileSync(argumentsFile, 'latin1').split('\n').filter((a) => a !== '');
    const at = args.findIndex((a) => a === '--into' || a.startsWith('--into='));
    if (at < 0) continue;
    const name = args[at] === '--into' ? args[at + 1] : args[at].slice('--into='.length);
    const episode = Number(program[7]);
    const input = path.join(folder, 'input');
    const read = (file) => {
      const where = path.join(input, file);
      return fs.existsSync(where) ? fs.readFileSync(where) : Buffer.alloc(0);
    };
    const made = await scriptInto(read(name), episode, read(`${episode}ENTER.TXT`),
      read(`${episode}NAMES.TXT`), name);

    const work = temporaryDirectory();
    fs.cpSync(input, work, { recursive: true });
    const { status, stdout } = runProgram(program, work, args);
    if (status === 0) {
      assert.equal(made.script, hex(fs.readFileSync(path.join(work, name))), scenario);
      assert.equal(made.keptLines, Number(stdout.match(/kept its (\d+) other lines/)[1]), scenario);
    } else {
      assert.equal(made.script, null, scenario);
      assert.ok(made.problems.length > 0, scenario);
    }
    compared += 1;
  }
  assert.ok(compared >= 4, `only ${compared} scenarios with --into`);
});
