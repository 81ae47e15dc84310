// The page's main flow, as a modder goes through it, for any engine's driver (engines.mjs):
// open both lists, type, paste several lines, undo and redo by keys and button, insert a level,
// and "Save all three". What is saved must be what the programs make of it: lvltext6 writes the
// same script from the saved lists, byte for byte, and lvltext-lists gives back the same lists
// from that script.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { isDeepStrictEqual } from 'node:util';
import { until } from './engines.mjs';
import { listsOf, runProgram, temporaryDirectory, checkedRoom } from './harness.mjs';

const lists = listsOf('worked_example_6', ['6ENTER.TXT', '6NAMES.TXT']);
const linesOf = (bytes) => bytes.toString('utf8').split('\r\n').slice(0, -1);
const opened = { entries: linesOf(fs.readFileSync(lists[0])), names: linesOf(fs.readFileSync(lists[1])) };

/// Both lists' rows as the page holds them, as text; null for a line held only to reach a later one.
async function rows(driver) {
  await driver.evaluate(() => window.lvltextPage.whenSettled());
  const hex = await driver.evaluate(() => {
    const work = window.lvltextPage.work();
    const text = (rows) => rows.map((row) => (row === null ? null : Array.from(row, (b) => b.toString(16).padStart(2, '0')).join('')));
    return { entries: text(work.entries.rows), names: text(work.names.rows) };
  });
  const decode = (row) => (row === null ? null : Buffer.from(row, 'hex').toString('utf8'));
  return { entries: hex.entries.map(decode), names: hex.names.map(decode) };
}

/// Waits until the page holds `expected`, then checks it.
async function expectRows(driver, expected, what) {
  let held;
  await until(async () => isDeepStrictEqual(held = await rows(driver), expected), what).catch(() => {});
  assert.deepEqual(held, expected, what);
}

async function messages(driver) {
  return driver.evaluate(() => document.querySelector('#messages').textContent);
}

async function clearMessages(driver) {
  await driver.evaluate(() => { document.querySelector('#messages').textContent = ''; });
}

async function waitForMessage(driver, pattern) {
  await driver.waitFor((source) => new RegExp(source).test(document.querySelector('#messages').textContent), pattern.source)
    .catch(() => {});
  assert.match(await messages(driver), pattern);
}

/// Types `text` with the page's clock held still: the keys make one step of the history however
/// slowly a busy machine delivers them.
async function typeInOneBurst(driver, selector, text) {
  await driver.evaluate(() => {
    const now = Date.now();
    window.lvltextHeldNow = Date.now;
    Date.now = () => now;
  });
  await driver.type(selector, text);
  await driver.evaluate(() => { Date.now = window.lvltextHeldNow; });
}

/// Pastes `text` at the end of a field with the keys, through the browser's own clipboard: it is
/// copied with the keys from a text box of its own first (a text box holds line ends as LF).
async function paste(driver, selector, text) {
  await driver.evaluate((text) => {
    const box = document.createElement('textarea');
    box.id = 'copied-from';
    box.value = text;
    document.body.appendChild(box);
    box.focus();
    box.select();
  }, text);
  await driver.press('Control', 'c');
  await driver.evaluate((selector) => {
    document.querySelector('#copied-from').remove();
    const field = document.querySelector(selector);
    field.focus();
    field.setSelectionRange(field.value.length, field.value.length);
  }, selector);
  await driver.press('Control', 'v');
}

/// Runs the main flow in the engine that `start` drives, closing it however the flow ends.
export async function mainFlowIn(start) {
  const driver = await start();
  try {
    await mainFlow(driver);
  } finally {
    await driver.close();
  }
}

async function mainFlow(driver) {
  await clearMessages(driver);
  await driver.setFiles('#open-files', lists);
  await waitForMessage(driver, /^Opened 6ENTER\.TXT as 6ENTER\.TXT: 4 lines\.Opened 6NAMES\.TXT as 6NAMES\.TXT: 3 lines\./);
  await expectRows(driver, opened, 'opened');

  const typed = 'Good luck in the caves, and beyond é';
  const edited = {
    entries: opened.entries.map((row, i) => (i === 1 ? typed : row)),
    names: opened.names.map((row, i) => (i === 1 ? 'Deep_PitDeeper_Still' : row)),
  };
  await typeInOneBurst(driver, '#entries-2', ', and beyond é');
  await expectRows(driver, { ...opened, entries: edited.entries }, 'typed');
  await paste(driver, '#names-2', 'Deeper\nStill\n');
  await waitForMessage(driver, /^Pasted 2 lines into level 2's name, joined by _, the game's line break\./);
  await expectRows(driver, edited, 'pasted');

  await driver.press('Control', 'z');
  await expectRows(driver, { ...opened, entries: edited.entries }, 'paste undone by Ctrl+Z');
  await driver.press('Control', 'z');
  await expectRows(driver, opened, 'typing undone by Ctrl+Z');
  assert.match(await messages(driver), /^Undone: typing in level 2's entry text\./);
  await driver.press('Control', 'Shift', 'z');
  await expectRows(driver, { ...opened, entries: edited.entries }, 'typing redone by Ctrl+Shift+Z');
  await driver.click('#redo');
  await expectRows(driver, edited, 'paste redone by the Redo button');

  await driver.click('#level-2 .insert-before');
  await waitForMessage(driver, /^Level 2 inserted; levels 3 to 5 moved down one\./);
  const inserted = {
    entries: [edited.entries[0], null, ...edited.entries.slice(1)],
    names: [edited.names[0], null, ...edited.names.slice(1)],
  };
  await expectRows(driver, inserted, 'inserted');
  await driver.type('#entries-2', 'A new level');
  inserted.entries[1] = 'A new level';
  await expectRows(driver, inserted, 'typed into the inserted level');

  await driver.evaluate(() => window.lvltextPage.whenSettled());
  await clearMessages(driver);
  await driver.click('#save-all');
  await waitForMessage(driver, /^Saved Q6PATCHFILE\.TXT, 6ENTER\.TXT, 6NAMES\.TXT as downloads\.$/);
  const saved = Object.fromEntries((await driver.saved(3)).map(({ name, bytes }) => [name, bytes]));
  assert.deepEqual(Object.keys(saved).sort(), ['6ENTER.TXT', '6NAMES.TXT', 'Q6PATCHFILE.TXT']);
  assert.deepEqual(linesOf(saved['6ENTER.TXT']), inserted.entries.map((row) => row || ''));
  assert.deepEqual(linesOf(saved['6NAMES.TXT']), inserted.names.map((row) => row || ''));

  // The program writes the same script from the saved lists...
  const fromLists = temporaryDirectory();
  for (const name of ['6ENTER.TXT', '6NAMES.TXT']) fs.writeFileSync(path.join(fromLists, name), saved[name]);
  assert.equal(runProgram('lvltext6', fromLists).status, 0);
  assert.ok(fs.readFileSync(path.join(fromLists, 'Q6PATCHFILE.TXT')).equals(saved['Q6PATCHFILE.TXT']),
            `${driver.name} saved the script lvltext6 writes from the saved lists`);
  const room = checkedRoom(fromLists, 6);
  assert.equal(await driver.evaluate(() => document.querySelector('#room-line').textContent),
               `${room.used} of ${room.available} bytes, ${room.available - room.used} left`);
  // ...and lvltext-lists the same lists from the saved script.
  const fromScript = temporaryDirectory();
  fs.writeFileSync(path.join(fromScript, 'Q6PATCHFILE.TXT'), saved['Q6PATCHFILE.TXT']);
  runProgram('lvltext-lists', fromScript, ['6']);
  for (const name of ['6ENTER.TXT', '6NAMES.TXT']) {
    assert.ok(fs.readFileSync(path.join(fromScript, name)).equals(saved[name]),
              `${driver.name} saved the ${name} lvltext-lists writes from the saved script`);
  }
  assert.deepEqual(await driver.errors(), []);
}
