// Opening a patch script in the page: its levels become rows to edit, as a piece of work of its
// own, with what the script could not give beside the rows it concerns; saved, the rows make the
// program write the same script. Chooser, drop and folder go the same way.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  launch, openPage, openTab, openLists, reload, listsOf, settled, temporaryDirectory, runProgram, saveListsInto, rowsOf, dataDir,
  folderStub,
} from './harness.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const workedScript = fs.readFileSync(path.join(dataDir, 'worked_example_6', 'expected', 'Q6PATCHFILE.TXT'));
const workedLines = workedScript.toString('latin1').split('\r\n');

/// The worked example's script with its lines (1-based) replaced, or cut after `cut` lines.
function workedWith(replaced, cut = workedLines.length) {
  const lines = workedLines.slice(0, cut).map((line, i) => (replaced[i + 1] === undefined ? line : replaced[i + 1]));
  return Buffer.from(lines.join('\r\n') + (cut < workedLines.length ? '\r\n' : ''), 'latin1');
}

async function clearMessages(page) {
  await page.evaluate(() => { document.querySelector('#messages').textContent = ''; });
}

async function answered(page) {
  await page.waitForFunction(() => document.querySelector('#messages').textContent.length > 0);
  await settled(page);
  return page.textContent('#messages');
}

/// Opens `files` (paths) with the file chooser; the page's message.
async function choose(page, files) {
  await clearMessages(page);
  await page.setInputFiles('#open-files', files);
  return answered(page);
}

/// Writes `bytes` as `name` in a folder of its own; its path.
function fileOf(name, bytes) {
  const file = path.join(temporaryDirectory(), name);
  fs.writeFileSync(file, bytes);
  return file;
}

/// What the script could not give, beside each field that has any: { 'entries-2': [...] }.
function notesBeside(page) {
  return page.evaluate(() => Object.fromEntries(
    Array.from(document.querySelectorAll('#level-list ul.warnings'))
      .map((list) => [list.id.replace(/-warnings$/, ''),
                      Array.from(list.querySelectorAll('li[data-kind="script"]'), (item) => item.textContent)])
      .filter(([, notes]) => notes.length > 0)));
}

test('every golden script opens as rows that, saved as lists, make the program write it again', async () => {
  const page = await openPage(browser);
  let roundTrips = 0;
  for (const scenario of fs.readdirSync(dataDir).sort()) {
    for (const episode of [6, 5]) {
      const scriptFile = path.join(dataDir, scenario, 'expected', `Q${episode}PATCHFILE.TXT`);
      if (!fs.existsSync(scriptFile)) continue;
      const golden = fs.readFileSync(scriptFile);
      // A script the run left as it was (a mod's own, beside a run that writes nothing) is not
      // one the program writes.
      const input = path.join(dataDir, scenario, 'input', `Q${episode}PATCHFILE.TXT`);
      if (fs.existsSync(input) && fs.readFileSync(input).equals(golden)) continue;
      // lvltext-lists on the same script: the lists the page's rows must save as.
      const listed = temporaryDirectory();
      fs.copyFileSync(scriptFile, path.join(listed, `Q${episode}PATCHFILE.TXT`));
      const { status } = runProgram('lvltext-lists', listed, [String(episode)]);
      const message = await choose(page, [scriptFile]);
      const complete = golden.toString('latin1').endsWith('%end\r\n');
      if (status !== 0) {
        // An incomplete script: the levels it sets, if any, open all the same, and the page says
        // where it ends.
        assert.equal(complete, false, scriptFile);
        assert.match(message, /line \d+, column 1: the script ends without "%end": it is incomplete\./, scriptFile);
        continue;
      }
      const listedEntries = fs.readFileSync(path.join(listed, `${episode}ENTER.TXT`));
      const listedNames = fs.readFileSync(path.join(listed, `${episode}NAMES.TXT`));
      if (listedEntries.length === 0 && listedNames.length === 0) {
        assert.match(message, /was not opened: it sets no level's entry text or name\./, scriptFile);
        continue;
      }
      assert.match(message, new RegExp(`^Opened Q${episode}PATCHFILE\\.TXT as Q${episode}PATCHFILE\\.TXT: `), scriptFile);
      assert.equal((await rowsOf(page)).episode, episode, scriptFile);
      const saved = temporaryDirectory();
      await saveListsInto(page, saved);
      assert.ok(fs.readFileSync(path.join(saved, `${episode}ENTER.TXT`)).equals(listedEntries), scriptFile);
      assert.ok(fs.readFileSync(path.join(saved, `${episode}NAMES.TXT`)).equals(listedNames), scriptFile);
      // Lists whose texts hold a NUL byte give a script that shows the texts only up to it.
      const inputs = ['ENTER', 'NAMES'].map((list) => path.join(dataDir, scenario, 'input', `${episode}${list}.TXT`))
        .filter((file) => fs.existsSync(file));
      if (inputs.some((file) => fs.readFileSync(file).includes(0))) continue;
      runProgram(`lvltext${episode}`, saved);
      assert.ok(fs.readFileSync(path.join(saved, `Q${episode}PATCHFILE.TXT`)).equals(golden), scriptFile);
      roundTrips += 1;
    }
  }
  assert.ok(roundTrips >= 8, `${roundTrips} scripts written again`);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('what a script cannot give stands beside the rows it concerns; a script that cannot be read opens nothing', async () => {
  const cases = [
    // name, script, rows opened (entries, names) or null, notes beside the fields, message
    ['a pointer outside the level namespace',
      workedWith({ 10: '%patch $3251A $1E00FF4CRL #Good luck in the caves' }), [4, 3],
      { 'entries-2': ['Q6PATCHFILE.TXT line 10, column 15: the pointer of level 2\'s entry text points outside the level namespace.'] },
      /^Opened Q6PATCHFILE\.TXT as Q6PATCHFILE\.TXT: 4 levels/],
    ['a text ending in CR, and a patch elsewhere',
      workedWith({ 6: '%patch $1EF63 "luc" $0D $00', 7: '%patch $10000 $90' }), [4, 3],
      { 'entries-4': ['From Q6PATCHFILE.TXT: ends with a CR byte: written with one more CR, so that it reads back.'] },
      /Q6PATCHFILE\.TXT line 7, column 8: a patch that touches neither the level namespace nor the pointer tables: left out of the lists\./],
    ['an incomplete script, a pointer set in part',
      workedWith({ 21: '%patch $324BA $68 $0F' }, 21), [4, 2], {},
      // Level 3's name is past the name list's two lines: told with its level.
      /: 4 levels .*Q6PATCHFILE\.TXT line 22, column 1: the script ends without "%end": it is incomplete\.Level 3's name: Q6PATCHFILE\.TXT line 21, column 15: the pointer of level 3's name is set only in part\./],
    ['a script of the other episode', workedWith({ 1: '%ext VX5' }), null, {},
      /^Q6PATCHFILE\.TXT was not opened: it cannot be read as the patch script of episode 6\.Q6PATCHFILE\.TXT line 1, column 1: a script of lvltext5, not of lvltext6\.$/],
  ];
  let compared = 0;
  for (const [name, script, rows, beside, message] of cases) {
    const page = await openPage(browser);
    await openLists(page, listsOf('worked_example_5', ['5ENTER.TXT', '5NAMES.TXT']));
    const before = await rowsOf(page);
    const said = await choose(page, [fileOf('Q6PATCHFILE.TXT', script)]);
    assert.match(said, message, name);
    const after = await rowsOf(page);
    if (rows === null) {
      assert.deepEqual(after, before, name);
      assert.equal(await page.getAttribute('#messages', 'class'), 'error', name);
    } else {
      assert.deepEqual([after.entries.length, after.names.length], rows, name);
      // Where lvltext-lists writes lists from the script, the page saves the same ones.
      const listed = path.dirname(fileOf('Q6PATCHFILE.TXT', script));
      if (runProgram('lvltext-lists', listed, ['6']).status === 0) {
        const saved = temporaryDirectory();
        await saveListsInto(page, saved);
        for (const list of ['6ENTER.TXT', '6NAMES.TXT']) {
          assert.ok(fs.readFileSync(path.join(saved, list)).equals(fs.readFileSync(path.join(listed, list))), `${name}: ${list}`);
        }
        compared += 1;
      }
    }
    assert.deepEqual(await notesBeside(page), beside, name);
    assert.deepEqual(page.errors, [], name);
    await page.context().close();
  }
  assert.equal(compared, 1);
});

test('opening a script is one step back from, and keeps, the work open', async () => {
  const page = await openPage(browser);
  await openLists(page, listsOf('worked_example_5', ['5ENTER.TXT', '5NAMES.TXT']));
  await page.fill('#names-2', 'Edited before');
  const edited = await rowsOf(page);
  const faulty = workedWith({ 10: '%patch $3251A $1E00FF4CRL #Good luck in the caves' });
  const said = await choose(page, [fileOf('q6patchfile.txt', faulty)]);
  assert.match(said, /^Opened q6patchfile\.txt as Q6PATCHFILE\.TXT: 4 levels .*a piece of work of its own\. The work you had \(episode 5, 4 levels, last changed .+\) is kept under "Kept work"\./);
  assert.equal(await page.getAttribute('#messages button', 'aria-label'), 'Undo opening q6patchfile.txt');
  const opened = await rowsOf(page);
  const notes = await notesBeside(page);
  assert.equal(opened.episode, 6);
  assert.deepEqual(Object.keys(notes), ['entries-2']);

  await page.keyboard.press('Control+z');
  await settled(page);
  assert.deepEqual(await rowsOf(page), edited);
  assert.deepEqual(await notesBeside(page), {});
  assert.equal(await page.isChecked('input[name="episode"][value="5"]'), true);
  // Redone, the script's rows come back with what stands beside them.
  await page.keyboard.press('Control+Shift+z');
  await settled(page);
  assert.deepEqual(await rowsOf(page), opened);
  assert.deepEqual(await notesBeside(page), notes);
  // Kept across a reload, with what stands beside the rows.
  await reload(page);
  assert.deepEqual(await rowsOf(page), opened);
  assert.deepEqual(await notesBeside(page), notes);
  // The piece edited before is kept, to resume.
  await page.click('#kept-list button[data-action="resume"]');
  await settled(page);
  assert.deepEqual(await rowsOf(page), edited);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a script dropped or found in a folder opens as one chosen does; lists beside it are opened instead', async () => {
  const script5 = fs.readFileSync(path.join(dataDir, 'worked_example_5', 'expected', 'Q5PATCHFILE.TXT'));
  const hex = (file) => fs.readFileSync(file).toString('hex');
  const [entries6, names6] = listsOf('worked_example_6', ['6ENTER.TXT', '6NAMES.TXT']);

  // Chosen: the rows to compare with.
  const chooser = await openPage(browser);
  await choose(chooser, [fileOf('Q5PATCHFILE.TXT', script5)]);
  const chosen = await rowsOf(chooser);
  assert.equal(chosen.episode, 5);
  await chooser.context().close();

  // Dropped, with a file that is neither.
  const dropper = await openPage(browser);
  const transfer = await dropper.evaluateHandle((list) => {
    const data = new DataTransfer();
    for (const [name, hex] of list) data.items.add(new File([new Uint8Array(hex.match(/../g).map((pair) => parseInt(pair, 16)))], name));
    return data;
  }, [['q5PatchFile.TXT', script5.toString('hex')], ['readme.txt', Buffer.from('not a list').toString('hex')]]);
  await dropper.dispatchEvent('body', 'drop', { dataTransfer: transfer });
  const dropped = await answered(dropper);
  assert.match(dropped, /^Opened q5PatchFile\.TXT as Q5PATCHFILE\.TXT: 4 levels .*Left alone, not a list of episode 5: readme\.txt\./);
  assert.deepEqual(await rowsOf(dropper), chosen);
  await dropper.context().close();

  // A folder holding the script alone: opened, and saved back into the folder as lists and script.
  const cases = [
    // files in the folder, rows opened, message
    [[['Q5PATCHFILE.TXT', script5.toString('hex')]], chosen, /^Opened Q5PATCHFILE\.TXT as Q5PATCHFILE\.TXT: 4 levels/],
    [[['Q6PATCHFILE.TXT', workedScript.toString('hex')], ['6ENTER.TXT', hex(entries6)], ['6names.txt', hex(names6)]], null,
      /^Opened 6ENTER\.TXT as 6ENTER\.TXT: 4 lines\.Opened 6names\.txt as 6NAMES\.TXT: 3 lines\.Left alone: Q6PATCHFILE\.TXT\. The lists beside it are what it is made from, so the lists are opened/],
  ];
  for (const [files, rows, message] of cases) {
    const context = await browser.newContext();
    await context.addInitScript(folderStub, [files, 'levels']);
    const page = await openTab(context);
    await clearMessages(page);
    await page.click('#open-folder');
    assert.match(await answered(page), message);
    const opened = await rowsOf(page);
    if (rows) assert.deepEqual(opened, rows);
    else assert.deepEqual(opened.entries.length, 4);
    await clearMessages(page);
    await page.click('#save-all');
    await page.waitForFunction(() => /^Saved /.test(document.querySelector('#messages').textContent));
    const onDisk = Object.fromEntries(Object.entries(await page.evaluate(() => window.folderFiles()))
      .map(([name, bytes]) => [name, Buffer.from(bytes, 'hex')]));
    const episode = opened.episode;
    const directory = temporaryDirectory();
    for (const list of ['ENTER', 'NAMES']) {
      const name = Object.keys(onDisk).find((file) => file.toUpperCase() === `${episode}${list}.TXT`);
      fs.writeFileSync(path.join(directory, `${episode}${list}.TXT`), onDisk[name]);
    }
    runProgram(`lvltext${episode}`, directory);
    assert.ok(onDisk[`Q${episode}PATCHFILE.TXT`].equals(episode === 5 ? script5 : workedScript));
    assert.ok(fs.readFileSync(path.join(directory, `Q${episode}PATCHFILE.TXT`)).equals(onDisk[`Q${episode}PATCHFILE.TXT`]));
    assert.deepEqual(page.errors, []);
    await context.close();
  }
});

test('a script the programs did not write is warned of on its own lines, in lvltext-check\'s words, beside the levels they concern', async () => {
  const cases = [
    // hazard, lines replaced, where the warning of each line stands: the fields beside which it
    // stands, or none for the opening message
    ['none: the program\'s own script', {}, {}],
    ['a TAB where pieces are split',
      { 2: '%version\t1.4', 6: '%patch $1EF63\t"luck" $00' }, { 2: [], 6: ['entries-4'] }],
    ['a line of 255 bytes or more', { 10: `%patch $3251A $1E000F4CRL #${'x'.repeat(240)}` }, { 10: ['entries-2'] }],
    // Line 5 writes the entry text of level 2 and, inside it, level 1's name.
    ['# inside a quoted piece', { 5: '%patch $1EF4C "Good luck in the cave#" $00' }, { 5: ['entries-2', 'names-1'] }],
    ['\\n followed by a space', { 16: '%patch $1EF68 "D\\n p" $0A "Pit" $00' }, { 16: ['names-2', 'names-3'] }],
    ['a NUL in a text', { 6: '%patch $1EF63 "lu\0k" $00' }, { 6: ['entries-4'] }],
    ['a text written past the room\'s end',
      { 12: '%patch $32522 $1F0004C0RL', 13: '%patch $1F4C0 "Far down the shaft" $00' }, { 13: ['entries-4'] }],
    ['a slot pointing past the room',
      { 12: '%patch $32522 $1F0004D0RL', 13: '%patch $1F4D0 "Gone" $00' }, { 12: ['entries-4'], 13: ['entries-4'] }],
  ];
  for (const [hazard, replaced, where] of cases) {
    const file = fileOf('Q6PATCHFILE.TXT', workedWith(replaced));
    const { stdout } = runProgram('lvltext-check', path.dirname(file), ['--json', '--script', file]);
    const checked = JSON.parse(stdout).episodes[0].scriptWarnings || [];
    assert.deepEqual(checked.map((warning) => String(warning.line)), Object.keys(where), hazard);

    const page = await openPage(browser);
    const said = await choose(page, [file]);
    const beside = await notesBeside(page);
    for (const warning of checked) {
      // The check's words, then what to do.
      const words = new RegExp(`Q6PATCHFILE\\.TXT line ${warning.line}, column ${warning.column}: ` +
                               `${warning.what.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}\\. [A-Z][^.]*(\\.[^.]+)*\\.`);
      const fields = where[warning.line];
      if (fields.length === 0) assert.match(said, words, hazard);
      for (const field of fields) {
        assert.ok((beside[field] || []).some((note) => words.test(note)), `${hazard}: ${field} ${JSON.stringify(beside)}`);
      }
    }
    assert.deepEqual(Object.keys(beside).sort(), [...new Set(Object.values(where).flat())].sort(), hazard);
    if (checked.length > 0) assert.match(said, new RegExp(`: ${checked.length} warnings?, beside the levels`), hazard);
    else assert.doesNotMatch(said, /warning/, hazard);
    assert.deepEqual(page.errors, [], hazard);
    await page.context().close();
  }
});
