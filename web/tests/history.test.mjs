// One history of the work: every kind of change is undone and redone, by keyboard and by
// button, giving the rows back byte for byte; typing is grouped as a person types; levels are
// inserted, moved and removed, and a list that must gain empty lines to reach a level says so.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  launch, openPage, openLists, listsOf, settled, downloadFrom, temporaryDirectory, runProgram, saveListsInto,
  checkedReport, pageReport, holdClock, dataDir,
} from './harness.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const workedExample = listsOf('worked_example_6', ['6ENTER.TXT', '6NAMES.TXT']);

/// Everything a change can alter: the episode, each list's rows (null for an empty line held
/// only to reach a later one), the levels shown and the text of every field.
async function state(page) {
  await settled(page);
  return page.evaluate(() => {
    const work = window.lvltextPage.work();
    const hex = (rows) => rows.map((row) => (row === null ? null : Array.from(row, (b) => b.toString(16).padStart(2, '0')).join('')));
    return {
      episode: work.episode,
      entries: hex(work.entries.rows),
      names: hex(work.names.rows),
      levels: document.querySelectorAll('#level-list > li').length,
      fields: Array.from(document.querySelectorAll('#level-list input'), (input) => `${input.id}=${input.value}`),
      room: document.querySelector('#room-line').textContent,
    };
  });
}

/// Types `text` into `selector` key by key with the page's clock held still, so that the page sees
/// one burst of typing however slowly a busy machine delivers the keys. Time runs on afterwards.
async function typeInOneBurst(page, selector, text) {
  await holdClock(page);
  await page.focus(selector);
  await page.keyboard.type(text);
  await page.clock.resume();
}

async function paste(page, selector, text) {
  await page.focus(selector);
  await page.evaluate(([selector, text]) => {
    const data = new DataTransfer();
    data.setData('text/plain', text);
    document.querySelector(selector).dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, [selector, text]);
}

// Each kind of change, made after an edit of level 1's name on the worked example.
const changes = [
  ['typing in a text', (page) => typeInOneBurst(page, '#entries-2', ' and more')],
  ['typing past the end of a list', (page) => typeInOneBurst(page, '#names-4', 'Fourth')],
  ['adding a level', (page) => page.click('#add-level')],
  ['inserting a level before level 2', (page) => page.click('#level-2 .insert-before')],
  ['inserting a level after the last', (page) => page.click('#level-4 .insert-after')],
  ['moving level 1 down', (page) => page.click('#level-1 .move-down')],
  ['moving level 4 up', (page) => page.click('#level-4 .move-up')],
  ['removing level 2', (page) => page.click('#level-2 .remove')],
  ['starting empty', (page) => page.click('#start-empty')],
  ['opening one list of this episode', (page) => openLists(page, listsOf('check_warnings_6', ['6NAMES.TXT']))],
  ['opening lists of the other episode', (page) => openLists(page, listsOf('worked_example_5', ['5ENTER.TXT', '5NAMES.TXT']))],
  ['switching the episode', (page) => page.check('input[name="episode"][value="5"]')],
  ['pasting several lines', (page) => paste(page, '#entries-3', 'one\r\ntwo\nthree\n')],
];

test('every kind of change is undone and redone, by keys and by buttons, row for row', async () => {
  for (const [name, change] of changes) {
    const page = await openPage(browser);
    await openLists(page, workedExample);
    const opened = await state(page);
    await page.fill('#names-1', 'Edited first');
    const before = await state(page);
    await change(page);
    const changed = await state(page);
    assert.notDeepEqual(changed, before, name);

    await page.keyboard.press('Control+z');
    assert.deepEqual(await state(page), before, `${name}: Ctrl+Z`);
    await page.keyboard.press('Control+Shift+z');
    assert.deepEqual(await state(page), changed, `${name}: Ctrl+Shift+Z`);
    await page.click('#undo');
    assert.deepEqual(await state(page), before, `${name}: the Undo button`);
    await page.keyboard.press('Control+y');
    assert.deepEqual(await state(page), changed, `${name}: Ctrl+Y`);
    await page.click('#redo', { force: true }); // nothing left to redo: said by aria-disabled
    assert.deepEqual(await state(page), changed, `${name}: Redo with nothing to redo`);

    // Back to the lists as opened: saved byte for byte as the files were.
    await page.click('#undo');
    await page.click('#undo');
    assert.deepEqual(await state(page), opened, `${name}: undone to the lists as opened`);
    assert.equal(await page.getAttribute('#undo', 'aria-disabled'), 'false', name); // the opening itself
    const entries = await downloadFrom(page, '#save-entries');
    assert.ok(entries.bytes.equals(fs.readFileSync(workedExample[0])), name);
    const names = await downloadFrom(page, '#save-names');
    assert.ok(names.bytes.equals(fs.readFileSync(workedExample[1])), name);
    assert.deepEqual(page.errors, [], name);
    await page.context().close();
  }
});

test('the way back beside a message takes back that change alone, or asks first when later changes need it', async () => {
  const page = await openPage(browser);
  await openLists(page, workedExample);
  const opened = await state(page);
  const hex = (text) => Buffer.from(text, 'latin1').toString('hex');
  await page.click('#level-2 .remove');
  assert.match(await page.textContent('#messages'), /^Level 2 removed; the levels after it moved up one\./);
  assert.equal(await page.getAttribute('#messages button', 'aria-label'), 'Undo removing level 2');
  // Typing in two other fields after it, with the message still shown: its way back takes back
  // the removal and keeps the typing, which then survives the next key.
  const undoRemoval = await page.$('#messages button');
  await page.fill('#names-1', 'typed after');
  await page.fill('#entries-2', 'typed too');
  await undoRemoval.click();
  const back = await state(page);
  assert.deepEqual({ entries: back.entries, names: back.names },
                   { entries: [opened.entries[0], opened.entries[1], hex('typed too'), opened.entries[3]],
                     names: [hex('typed after'), ...opened.names.slice(1)] });
  assert.equal(await page.textContent('#messages p'), 'Undone: removing level 2. The 2 changes made since stay.');
  // Its Redo removes the level again, the typing kept; redone in turn, it is back.
  await page.getByRole('button', { name: 'Redo removing level 2', exact: true }).click();
  const removedAgain = await state(page);
  assert.deepEqual({ entries: removedAgain.entries, names: removedAgain.names },
                   { entries: [opened.entries[0], hex('typed too'), opened.entries[3]],
                     names: [hex('typed after'), ...opened.names.slice(2)] });
  await page.keyboard.press('Control+Shift+z');
  assert.deepEqual(await state(page), back);
  await page.focus('#entries-4');
  await page.keyboard.type('!');
  assert.equal(await page.inputValue('#names-1'), 'typed after');
  assert.equal(await page.inputValue('#entries-3'), 'typed too');
  // Undone in turn, step by step, back to the lists as opened.
  for (let i = 0; i < 5; i++) await page.keyboard.press('Control+z');
  assert.deepEqual(await state(page), opened);

  // A level inserted and typed in: the typing needs the level, so the way back asks first.
  await page.click('#level-2 .insert-before');
  const undoInsertion = await page.$('#messages button');
  await page.fill('#entries-2', 'new level');
  let typed = await state(page);
  await undoInsertion.click();
  assert.equal(await page.textContent('#messages p'),
               'The change made since builds on inserting level 2: undoing it also undoes typing in level 2\'s entry text.');
  assert.deepEqual(await state(page), typed);
  await page.getByRole('button', { name: 'Keep the changes: undo nothing' }).click();
  assert.equal(await page.textContent('#messages p'), 'Nothing was undone.');
  assert.deepEqual(await state(page), typed);
  await page.keyboard.press('Control+z');
  await page.keyboard.press('Control+z');
  assert.deepEqual(await state(page), opened);
  // Said with every change that goes too.
  await page.click('#level-3 .insert-after');
  assert.equal(await page.getAttribute('#messages button', 'aria-label'), 'Undo inserting level 4');
  await page.fill('#entries-4', 'new level');
  await page.fill('#names-1', 'elsewhere');
  typed = await state(page);
  await page.click('#messages button');
  assert.equal(await page.textContent('#messages p'), 'Changes made since build on inserting level 4: undoing it also undoes ' +
               'the 2 changes made since (typing in level 4\'s entry text; typing in level 1\'s name).');
  assert.deepEqual(await state(page), typed);
  await page.getByRole('button', { name: 'Undo inserting level 4 and the 2 changes since', exact: true }).click();
  assert.deepEqual(await state(page), opened);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('reaching the oldest change kept says so, and how many are kept', async () => {
  const page = await openPage(browser);
  // Adding a level, then 500 keys in turn in its two fields, each key a change of its own: one
  // change more than are kept.
  await page.click('#add-level');
  const press = (count, script) => page.evaluate(script, count);
  await press(500, (count) => {
    for (let i = 0; i < count; i++) {
      const input = document.getElementById(i % 2 === 0 ? 'entries-1' : 'names-1');
      input.value += String(i % 10);
      input.dispatchEvent(new Event('input', { bubbles: true }));
    }
  });
  await press(499, (count) => {
    for (let i = 0; i < count; i++) {
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', ctrlKey: true, bubbles: true, cancelable: true }));
    }
  });
  assert.equal(await page.inputValue('#entries-1'), '0');
  assert.equal(await page.inputValue('#names-1'), '');
  await page.keyboard.press('Control+z');
  assert.equal(await page.inputValue('#entries-1'), '');
  assert.equal(await page.textContent('#messages p'),
               'Undone: typing in level 1\'s entry text. That was the oldest change kept: the page keeps the last 500 changes.');
  assert.equal(await page.getAttribute('#undo', 'aria-label'),
               'Undo: nothing older kept (the page keeps the last 500 changes)');
  await page.keyboard.press('Control+z');
  assert.equal(await page.textContent('#messages p'), 'Nothing older to undo: the page keeps the last 500 changes.');
  await page.context().close();
});

test('the history\'s and the levels\' controls are named by what they do and to which level', async () => {
  const page = await openPage(browser);
  await openLists(page, workedExample);
  for (const name of ['Insert a level before level 1', 'Insert a level after level 4', 'Move level 3 up',
                      'Move level 2 down', 'Remove level 4', 'Redo: nothing to redo']) {
    assert.equal(await page.getByRole('button', { name, exact: true }).count(), 1, name);
  }
  assert.equal(await page.getAttribute('#undo', 'aria-label'), 'Undo opening 6ENTER.TXT and 6NAMES.TXT');
  await page.getByRole('button', { name: 'Move level 3 up', exact: true }).click();
  // Told in the one polite status region; shown with the way back beside it.
  const status = page.getByRole('status');
  assert.equal(await status.getAttribute('aria-live'), 'polite');
  assert.equal(await status.textContent(), 'Level 3 moved up to level 2; level 2 is level 3 now.');
  assert.equal(await page.textContent('#messages p'), await status.textContent());
  assert.equal(await page.locator('#messages').getByRole('button', { name: 'Undo moving level 3 up', exact: true })
    .count(), 1);
  // The keyboard stays on the level moved, so that it can be moved on.
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Move level 2 up');
  await page.context().close();
});

test('typing is one step per field until a pause; undo and redo keep to their field', async () => {
  const page = await openPage(browser);
  await openLists(page, workedExample);
  // The page's clock moves only when the test moves it: what counts as a pause does not depend
  // on how fast this machine delivers the keys.
  await holdClock(page);
  const opened = await state(page);
  await page.focus('#entries-1');
  await page.keyboard.type(' abc');
  const first = await state(page);
  await page.focus('#names-1');
  await page.keyboard.type(' xyz');
  await page.keyboard.press('Control+z');
  assert.deepEqual(await state(page), first);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'names-1');
  await page.keyboard.press('Control+z');
  assert.deepEqual(await state(page), opened);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'entries-1');
  // After a pause the same field starts a new step.
  await page.keyboard.type('A');
  await page.clock.runFor(1700);
  await page.keyboard.type('B');
  await page.keyboard.press('Control+z');
  assert.equal(await page.inputValue('#entries-1'), 'Hello_thereA');
  // Typing after an undo is a step of its own, and the undone one cannot be redone any more.
  await page.keyboard.type('C');
  await page.keyboard.press('Control+z');
  assert.equal(await page.inputValue('#entries-1'), 'Hello_thereA');
  await page.keyboard.press('Control+Shift+z');
  assert.equal(await page.inputValue('#entries-1'), 'Hello_thereAC');
  await page.context().close();
});

test('inserting, moving and removing levels moves whole levels; fields not touched are not rebuilt', async () => {
  const page = await openPage(browser);
  await openLists(page, workedExample);
  const { entries: e, names: n } = await state(page);
  const cases = [
    // button, rows of both lists after it (null: an empty line held only to reach a later one)
    ['#level-1 .insert-before', [null, ...e], [null, ...n]],
    ['#level-3 .insert-after', [...e.slice(0, 3), null, e[3]], n],
    // Level 4 has no name: moved to level 3, it leaves an empty line there for level 3's name.
    ['#level-3 .move-down', [e[0], e[1], e[3], e[2]], [n[0], n[1], null, n[2]]],
    ['#level-4 .move-up', [e[0], e[1], e[3], e[2]], [n[0], n[1], null, n[2]]],
    ['#level-1 .remove', e.slice(1), n.slice(1)],
    ['#level-4 .remove', e.slice(0, 3), n],
  ];
  for (const [button, entries, names] of cases) {
    // Each field is marked: a field that was built again would lose its mark, and with it the
    // browser's own undo and caret.
    await page.$$eval('#level-list input', (inputs) => inputs.forEach((input) => { input.mark = input.id; }));
    const before = await page.$$eval('#level-list input', (inputs) => inputs.map((input) => input.id));
    await page.click(button);
    const after = await state(page);
    assert.deepEqual({ entries: after.entries, names: after.names }, { entries, names }, button);
    const kept = await page.$$eval('#level-list input', (inputs) => inputs.filter((input) => input.mark === input.id).length);
    assert.equal(kept, Math.min(before.length, after.levels * 2), button);
    // The report is the check's on the lists saved.
    const directory = temporaryDirectory();
    await saveListsInto(page, directory);
    assert.deepEqual(await pageReport(page), checkedReport(directory, 6), button);
    await page.keyboard.press('Control+z');
  }
  await page.context().close();
});

test('a list that must gain empty lines to reach a level marks those levels and says what the game shows', async () => {
  const page = await openPage(browser);
  await page.click('#add-level');
  for (const [field, text] of [['#entries-1', 'One'], ['#names-1', 'First']]) await page.fill(field, text);
  await page.click('#add-level');
  await page.fill('#entries-2', 'Two');
  await page.click('#add-level');
  await page.fill('#entries-3', 'Three');
  // 3 entry texts and 1 name: level 4 added and named.
  await page.click('#add-level');
  await page.fill('#names-4', 'Fourth');
  const rows = await state(page);
  assert.deepEqual(rows.names.map((row) => row && Buffer.from(row, 'hex').toString()), ['First', null, null, 'Fourth']);
  for (const level of [2, 3]) {
    assert.equal(await page.$eval(`#names-${level}`, (input) => input.parentElement.classList.contains('gap')), true);
    assert.match(await page.textContent(`#names-${level}-gap`), new RegExp(`empty name for level ${level} instead of its own`));
  }
  assert.equal(await page.$eval('#names-1', (input) => input.parentElement.classList.contains('gap')), false);
  assert.match(await page.textContent('#gap-warnings'), /Levels 2 and 3 have empty names only because a later level has one/);
  assert.match(await page.textContent('#messages'), /levels 2, 3 will show an empty name in the game instead of their own/);
  // The program writes those empty names.
  const directory = temporaryDirectory();
  await saveListsInto(page, directory);
  runProgram('lvltext6', directory);
  const { bytes } = await downloadFrom(page, '#save-script');
  assert.ok(bytes.equals(fs.readFileSync(path.join(directory, 'Q6PATCHFILE.TXT'))));
  assert.equal(fs.readFileSync(path.join(directory, '6NAMES.TXT'), 'latin1'), 'First\r\n\r\n\r\nFourth\r\n');
  // A name typed there is the level's own; removing level 4 takes the empty lines with it.
  await page.fill('#names-2', 'Second');
  assert.equal(await page.$eval('#names-2', (input) => input.parentElement.classList.contains('gap')), false);
  await page.click('#level-4 .remove');
  assert.deepEqual((await state(page)).names.map((row) => row && Buffer.from(row, 'hex').toString()), ['First', 'Second']);
  assert.equal(await page.textContent('#gap-warnings'), '');
  await page.context().close();
});

test('several pasted lines become the game\'s line breaks, and the page says so', async () => {
  const page = await openPage(browser);
  await openLists(page, workedExample);
  await page.fill('#entries-2', 'Start: ');
  await page.evaluate(() => document.querySelector('#entries-2').setSelectionRange(7, 7));
  await paste(page, '#entries-2', 'first line\r\nsecond\rthird\n');
  assert.equal(await page.inputValue('#entries-2'), 'Start: first line_second_third');
  assert.equal(Buffer.from((await state(page)).entries[1], 'hex').toString(), 'Start: first line_second_third');
  assert.match(await page.textContent('#messages'), /Pasted 3 lines into level 2's entry text, joined by _, the game's line break\./);
  // The game shows three lines (four with the start).
  assert.deepEqual(await page.$$eval('#entries-2 ~ .shown span', (lines) => lines.map((line) => line.textContent)),
                   ['Start: first line', 'second', 'third']);
  await page.keyboard.press('Control+z');
  assert.equal(await page.inputValue('#entries-2'), 'Start: ');
  await page.context().close();
});
