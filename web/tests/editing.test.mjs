// Editing rows, as a user does: the room follows lvltext-check, the script and the lists the
// page saves are what the programs make of them, and the work outlives a reload.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  launch, openPage, openLists, listsOf, reload, settled, downloadFrom, room, temporaryDirectory, runProgram, checkedReport,
  pageReport,
  saveListsInto, rowsOf, screenshotPath, dataDir,
} from './harness.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const workedExample = listsOf('worked_example_6', ['6ENTER.TXT', '6NAMES.TXT']);

/// The texts of one pointer section of a script: the lines as the program read them.
function pointerTexts(script, section) {
  const lines = script.toString('latin1').split('\r\n');
  let seen = 0;
  const texts = [];
  for (let i = 0; i < lines.length; i++) {
    if (lines[i] !== '#Level name pointers' || seen++ !== section) continue;
    for (let j = i + 1; lines[j] !== ''; j++) texts.push(/RL #(.*)$/s.exec(lines[j])[1]);
  }
  return texts;
}

const latin1Hex = (text) => Buffer.from(text, 'latin1').toString('hex');

test('each edit changes the room as lvltext-check says, and the script is the program\'s', async () => {
  const page = await openPage(browser);
  await openLists(page, workedExample);
  const edits = [
    ['#entries-2', 'Good luck in the deep caves'],
    ['#names-1', 'Hello'], // inside level 1's entry text: takes nothing
    ['#entries-4', 'luck_and_more'],
    ['#entries-1', 'Café <EF><BB><BF>x'], // typed UTF-8 and bytes
    ['#names-2', ''], // an empty name still takes its NUL
    ['#names-4', 'A name where the list had no line'],
    ['#entries-3', 'deep caves'], // the end of level 2's entry text
  ];
  for (const [field, text] of edits) {
    await page.fill(field, text);
    const shown = await room(page);
    const directory = temporaryDirectory();
    await saveListsInto(page, directory);
    // The whole report is the check's: levels, warnings, what to shorten, the verdict.
    const checked = checkedReport(directory, 6);
    assert.deepEqual({ used: shown.used, available: shown.available }, checked.room,
                     `after ${field} = ${text}`);
    assert.deepEqual(await pageReport(page), checked);
    runProgram('lvltext6', directory);
    const { bytes } = await downloadFrom(page, '#save-script');
    assert.ok(bytes.equals(fs.readFileSync(path.join(directory, 'Q6PATCHFILE.TXT'))), field);
  }
  // Typed key by key, the figure follows each key.
  await page.fill('#entries-4', '');
  const start = (await room(page)).used;
  await page.focus('#entries-4');
  await page.keyboard.type('abc');
  assert.equal((await room(page)).used, start + 3);
  await page.keyboard.press('Backspace');
  assert.equal((await room(page)).used, start + 2);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('an over-budget list shows what to shorten first and offers no script', async () => {
  const page = await openPage(browser);
  await openLists(page, listsOf('check_over_5', ['5ENTER.TXT', '5NAMES.TXT']));
  const over = await room(page);
  assert.ok(over.used > over.available);
  const saved = temporaryDirectory();
  await saveListsInto(page, saved);
  assert.deepEqual(await pageReport(page), checkedReport(saved, 5));
  assert.match(over.line, / over$/);
  assert.equal(await page.isVisible('#shorten-first'), true);
  const suggestions = await page.$$eval('#shorten-list button', (buttons) => buttons.map((b) => b.textContent));
  assert.ok(suggestions.length > 0);
  for (const suggestion of suggestions) assert.match(suggestion, /^level \d+'s (entry text|name): frees [1-9]\d* bytes/);
  assert.equal(await page.isDisabled('#save-script'), true);
  assert.match(await page.textContent('#save-reason'), /do not fit/);
  // A suggestion takes the keyboard to the text it names.
  await page.click('#shorten-list button');
  const target = /^level (\d+)'s (entry text|name)/.exec(suggestions[0]);
  assert.equal(await page.evaluate(() => document.activeElement.id),
               `${target[2] === 'name' ? 'names' : 'entries'}-${target[1]}`);

  // Levels removed until the texts fit: then the script is offered, and it is the program's.
  while ((await room(page)).used > over.available) await page.click('#level-list .remove');
  assert.equal(await page.isVisible('#shorten-first'), false);
  assert.equal(await page.isDisabled('#save-script'), false);
  assert.equal(await page.textContent('#save-reason'), '');
  const directory = temporaryDirectory();
  await saveListsInto(page, directory);
  runProgram('lvltext5', directory);
  const { name, bytes } = await downloadFrom(page, '#save-script');
  assert.equal(name, 'Q5PATCHFILE.TXT');
  assert.ok(bytes.equals(fs.readFileSync(path.join(directory, 'Q5PATCHFILE.TXT'))));
  await page.context().close();
});

test('lists saved by the page are read back by lvltext6 as exactly the rows shown', async () => {
  const page = await openPage(browser);
  await page.click('#start-empty');
  const entries = ['Café', 'ends in CR<0D>', '<EF><BB><BF>after a byte order mark', 'two CRs<0D><0D>',
                   '', 'tab<09>and NUL<00>x', '<3C>41> is text', '  spaces kept  '];
  const names = ['a_b', '€', '<0D>'];
  for (let i = 0; i < entries.length; i++) {
    await page.click('#add-level');
    await page.fill(`#entries-${i + 1}`, entries[i]);
    if (i < names.length) await page.fill(`#names-${i + 1}`, names[i]);
  }
  // Names past the third were added empty by "Add a level": remove them as a user would.
  for (let i = entries.length; i > names.length; i--) await page.fill(`#names-${i}`, '');
  const rows = await rowsOf(page);
  assert.equal(rows.entries[1], Buffer.from('ends in CR\r', 'latin1').toString('hex'));
  assert.equal(rows.entries[0], Buffer.from('Café', 'utf8').toString('hex'));

  const directory = temporaryDirectory();
  await saveListsInto(page, directory);
  runProgram('lvltext6', directory);
  const script = fs.readFileSync(path.join(directory, 'Q6PATCHFILE.TXT'));
  assert.deepEqual(pointerTexts(script, 0).map(latin1Hex), rows.entries);
  assert.deepEqual(pointerTexts(script, 1).map(latin1Hex), rows.names);

  // Opened again, the saved lists give the same rows and the same texts in the fields.
  const fields = await page.$$eval('#level-list input', (inputs) => inputs.map((i) => i.value));
  const again = await openPage(browser);
  await openLists(again, [path.join(directory, '6ENTER.TXT'), path.join(directory, '6NAMES.TXT')]);
  assert.deepEqual(await rowsOf(again), rows);
  assert.deepEqual(await again.$$eval('#level-list input', (inputs) => inputs.map((i) => i.value)), fields);
  await again.context().close();
  await page.context().close();
});

test('a list opened and saved unedited comes back byte for byte, also after a reload', async () => {
  const page = await openPage(browser);
  const files = listsOf('line_ends_and_bytes_6', ['6ENTER.TXT', '6NAMES.TXT']);
  await openLists(page, files);
  const check = async () => {
    const entries = await downloadFrom(page, '#save-entries');
    assert.ok(entries.bytes.equals(fs.readFileSync(files[0])));
    const names = await downloadFrom(page, '#save-names');
    assert.ok(names.bytes.equals(fs.readFileSync(files[1])));
  };
  await check();
  await reload(page);
  await check();
  // An edit to one list leaves the other one's bytes alone.
  await page.fill('#names-1', 'edited');
  const entries = await downloadFrom(page, '#save-entries');
  assert.ok(entries.bytes.equals(fs.readFileSync(files[0])));
  await page.context().close();
});

test('a reload keeps the work in progress', async () => {
  const page = await openPage(browser);
  await openLists(page, listsOf('worked_example_5', ['5ENTER.TXT', '5NAMES.TXT']));
  await page.fill('#entries-2', 'Changed <E9> text');
  await page.click('#add-level');
  await page.fill('#names-5', 'A fifth name');
  const rows = await rowsOf(page);
  const figures = await room(page);
  await reload(page);
  assert.deepEqual(await rowsOf(page), rows);
  assert.deepEqual(await room(page), figures);
  assert.equal(await page.inputValue('#entries-2'), 'Changed <E9> text');
  assert.equal(await page.isChecked('input[name="episode"][value="5"]'), true);
  await page.context().close();
});

test('the episode switch puts the same rows under the other program', async () => {
  const page = await openPage(browser);
  await openLists(page, workedExample);
  await page.check('input[name="episode"][value="5"]');
  await settled(page);
  assert.equal(await page.textContent('#save-script'), 'Save Q5PATCHFILE.TXT');
  const directory = temporaryDirectory();
  await saveListsInto(page, directory);
  assert.deepEqual(fs.readdirSync(directory).sort(), ['5ENTER.TXT', '5NAMES.TXT']);
  const { used, available } = await room(page);
  assert.deepEqual({ used, available }, checkedReport(directory, 5).room);
  runProgram('lvltext5', directory);
  const { bytes } = await downloadFrom(page, '#save-script');
  assert.ok(bytes.equals(fs.readFileSync(path.join(directory, 'Q5PATCHFILE.TXT'))));
  await page.context().close();
});

test('the page is used by keyboard alone', async () => {
  const page = await openPage(browser);
  let focused = '';
  for (let presses = 0; presses < 30 && focused !== 'add-level'; presses++) {
    await page.keyboard.press('Tab');
    focused = await page.evaluate(() => document.activeElement.id);
  }
  assert.equal(focused, 'add-level');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'entries-1');
  await page.keyboard.type('Hi');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'names-1');
  await page.keyboard.type('Yo');
  // "Hi" and "Yo", each with its NUL byte.
  assert.equal((await room(page)).used, 6);
  await page.context().close();
});

test('names past the 25th are shown as ignored, warnings stand beside their rows', async () => {
  const page = await openPage(browser);
  await openLists(page, listsOf('more_than_25_names_6', fs.readdirSync(path.join(dataDir, 'more_than_25_names_6', 'input'))));
  assert.equal(await page.getAttribute('#names-26', 'class') === null, true);
  assert.match(await page.textContent('#names-26-info'), /^Ignored/);
  assert.equal(await page.$eval('#names-26', (input) => input.parentElement.classList.contains('ignored')), true);
  assert.equal(await page.$eval('#names-25', (input) => input.parentElement.classList.contains('ignored')), false);
  const warned = async (id) => page.$$eval(`#${id}-warnings li`, (items) => items.map((item) => item.dataset.kind));
  for (const id of ['names-26', 'names-27']) assert.deepEqual(await warned(id), ['pastNameSlots'], id);
  assert.deepEqual(await warned('names-25'), []);

  await openLists(page, listsOf('check_warnings_6', ['6ENTER.TXT', '6NAMES.TXT']));
  const kinds = await page.$$eval('#entries-1-warnings li', (items) => items.map((item) => item.dataset.kind));
  assert.ok(kinds.includes('byteOrderMark'), kinds.join());
  assert.equal(await page.inputValue('#entries-1'), '<EF><BB><BF>Café at the harbour');
  await page.context().close();
});

test('the example lists, with a typed accent warned about beside its row', async () => {
  // The picture of the page in the README is this test's screenshot.
  const examples = path.join(dataDir, '..', '..', 'examples');
  const page = await openPage(browser, { viewport: { width: 1000, height: 1300 } });
  await openLists(page, [path.join(examples, '6ENTER.TXT'), path.join(examples, '6NAMES.TXT')]);
  const { used, available } = await room(page);
  assert.deepEqual({ used, available }, checkedReport(examples, 6).room);
  // Beside each text: what it takes, or whose stored bytes it shares, and the game's lines.
  assert.equal(await page.textContent('#entries-1-info'), '51 bytes');
  assert.deepEqual(await page.$$eval('#entries-1 ~ .shown span', (lines) => lines.map((line) => line.textContent)),
                   ['Welcome to the lighthouse.', 'Climb to the lamp room!']);
  assert.equal(await page.textContent('#entries-4-info'), "0 bytes: the same text as level 2's entry text");
  assert.equal(await page.textContent('#entries-6-info'), "0 bytes: the end of level 5's entry text");
  assert.equal(await page.textContent('#names-6-info'), 'No line: the list ends before this level.');
  await page.fill('#names-5', 'Caf\u00e9 at the top');
  await settled(page);
  const kinds = await page.$$eval('#names-5-warnings li', (items) => items.map((item) => item.dataset.kind));
  assert.deepEqual(kinds, ['highBytes']);
  assert.equal((await room(page)).used, used + Buffer.byteLength('Café at the top') + 1);
  // The warning stands beside its row, below the verdict that counts it.
  assert.equal(await page.textContent('#verdict'),
               'The texts fit, with 1 warning below: lvltext6 writes a complete patch script.');
  // From the top: a page scrolled to the row being typed in would draw the room's sticky line
  // over the rows below it in a whole-page picture.
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: screenshotPath('lvltext-page.png'), fullPage: true });
  await page.context().close();
});

test('a narrow window and 200 % zoom need no sideways scrolling', async () => {
  // 200 % zoom of a 1280 pixel window lays the page out in 640 CSS pixels.
  for (const [width, scale] of [[640, 2], [320, 1]]) {
    const page = await openPage(browser, { viewport: { width, height: 800 }, deviceScaleFactor: scale });
    await openLists(page, listsOf('check_warnings_6', ['6ENTER.TXT', '6NAMES.TXT']));
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `${overflow} pixels too wide at ${width}`);
    // Editing the last row, the room is still in sight.
    await page.focus('#names-27');
    const roomBox = await page.$eval('#room-line', (line) => {
      const box = line.getBoundingClientRect();
      return { top: box.top, bottom: box.bottom, height: window.innerHeight };
    });
    assert.ok(roomBox.top >= 0 && roomBox.bottom <= roomBox.height, JSON.stringify(roomBox));
    await page.screenshot({ path: screenshotPath(`lvltext-page-${width}px.png`) });
    await page.context().close();
  }
});
