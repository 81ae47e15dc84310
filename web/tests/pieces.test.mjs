// Pieces of work kept apart: each tab works on its own, a second tab on the same piece is told
// so, no tab writes an older copy over newer work, opening lists or starting empty never drops
// work, and a reload says what it restored.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  launch, openPage, openTab, openLists, listsOf, reload, rowsOf, settled, eventually,
} from './harness.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const workedExample = listsOf('worked_example_6', ['6ENTER.TXT', '6NAMES.TXT']);
const hexOf = (text) => Buffer.from(text, 'latin1').toString('hex');

/// Writes the page's work to storage now instead of a moment later.
const storeNow = (page) => page.evaluate(() => window.lvltextPage.storeNow());

/// The kept work the page lists, as its texts.
const keptList = (page) => page.$$eval('#kept-list li span', (items) => items.map((item) => item.textContent));

/// Every piece kept in the browser's storage: its entry texts, as hexadecimal.
const storedEntries = (page) => page.evaluate(() => Object.keys(localStorage)
  .filter((key) => /^lvltext\.piece\.[^.]+$/.test(key))
  .map((key) => JSON.parse(localStorage.getItem(key)).entries.map((row) => row && row.toLowerCase())));

async function messageMatches(page, pattern) {
  await page.waitForFunction((source) => new RegExp(source).test(document.querySelector('#messages').textContent),
                             pattern.source);
}

/// A second tab on `page`'s piece, as the browser's "Duplicate tab" makes one.
async function duplicateOf(page) {
  const id = await page.evaluate(() => window.lvltextPage.pieceId());
  const copy = await openTab(page.context());
  await copy.evaluate((piece) => sessionStorage.setItem('lvltext.tab-piece', piece), id);
  await reload(copy);
  return copy;
}

test('each tab works on its own piece; work open in another tab is not offered there; older copies never win', async () => {
  const context = await browser.newContext();
  const a = await openTab(context);
  await openLists(a, workedExample);
  await a.fill('#entries-1', 'Newer in A');
  await storeNow(a);
  // A second tab starts with nothing of its own, and leaves A's work to A.
  const b = await openTab(context);
  assert.deepEqual((await rowsOf(b)).entries, []);
  assert.deepEqual(await keptList(b), []);
  assert.equal(await b.textContent('#messages'), '');
  // A goes on, then closes: B offers its work now, as A left it.
  await a.fill('#entries-1', 'Newest in A');
  const left = await rowsOf(a);
  await a.close({ runBeforeUnload: true });
  await b.waitForSelector('#kept-list li');
  assert.match((await keptList(b)).join('\n'), /^Episode 6, 4 levels, last changed .+, not saved$/);
  await b.click('#kept-list button[data-action="resume"]');
  await settled(b);
  assert.deepEqual(await rowsOf(b), left);
  assert.equal(await b.inputValue('#entries-1'), 'Newest in A');

  // A duplicated tab works on the same piece: both are told.
  const c = await duplicateOf(b);
  await messageMatches(c, /open in another tab too/);
  await messageMatches(b, /open in another tab too/);

  // A change in one tab is followed by the other, which keeps its own changes undoable.
  await b.fill('#entries-4', 'own in B');
  await storeNow(b);
  await c.waitForFunction(() => document.querySelector('#entries-4').value === 'own in B');
  await c.fill('#names-1', 'Named in C');
  await storeNow(c);
  await b.waitForFunction(() => document.querySelector('#names-1').value === 'Named in C');
  assert.deepEqual(await rowsOf(b), await rowsOf(c));
  await messageMatches(b, /changed in another tab: it is shown here as changed there\. Your changes here can still be undone\./);
  await b.keyboard.press('Control+z');
  await settled(b);
  assert.equal(await b.inputValue('#entries-4'), 'luck');
  assert.equal(await b.inputValue('#names-1'), 'Named in C');
  // C changes the field that B's last change touched: B can no longer undo that change.
  await b.keyboard.press('Control+Shift+z');
  await storeNow(b);
  await c.waitForFunction(() => document.querySelector('#entries-4').value === 'own in B');
  await c.fill('#entries-4', 'C over B');
  await storeNow(c);
  await messageMatches(b, /The history of changes here starts anew from it/);
  assert.equal(await b.getAttribute('#undo', 'aria-disabled'), 'true');
  assert.equal(await b.getAttribute('#undo', 'aria-label'),
               'Undo: nothing older kept (older changes here went when another tab changed this work)');

  // B changes it while another tab writes it first (done here in one step, so that no timer
  // can come between): B keeps its work as a piece of its own, and the other's stays as written.
  const piece = await b.evaluate(() => window.lvltextPage.pieceId());
  await b.evaluate(([hexC]) => {
    const input = document.querySelector('#entries-2');
    input.value = 'from B';
    input.dispatchEvent(new Event('input', { bubbles: true }));
    const id = window.lvltextPage.pieceId();
    const index = JSON.parse(localStorage.getItem('lvltext.pieces'));
    const value = JSON.parse(localStorage.getItem(`lvltext.piece.${id}`));
    value.entries[2] = hexC;
    value.revision = index[id].revision = value.revision + 1;
    localStorage.setItem(`lvltext.piece.${id}`, JSON.stringify(value));
    localStorage.setItem('lvltext.pieces', JSON.stringify(index));
    window.lvltextPage.storeNow();
  }, [hexOf('from C')]);
  assert.notEqual(await b.evaluate(() => window.lvltextPage.pieceId()), piece);
  assert.match(await b.textContent('#messages'), /also changed in another tab\. Both are kept/);
  const stored = await storedEntries(b);
  const message = `stored: ${JSON.stringify(stored)}`;
  assert.equal(stored.length, 2, message);
  assert.ok(stored.some((entries) => entries[1] === hexOf('from B') && entries[2] !== hexOf('from C')), message);
  assert.ok(stored.some((entries) => entries[2] === hexOf('from C') && entries[1] !== hexOf('from B')), message);
  // C, which changed nothing meanwhile, shows the piece as written; B does not offer C's piece.
  await c.waitForFunction(() => document.querySelector('#entries-3').value === 'from C');
  await settled(b);
  assert.deepEqual(await keptList(b), []);
  assert.deepEqual(b.errors, []);
  assert.deepEqual(c.errors, []);
  await context.close();
});

test('kept work cannot be discarded from another tab while a tab works on it, and a discard undone never writes over newer work', async () => {
  const context = await browser.newContext();
  const a = await openTab(context);
  await openLists(a, workedExample);
  await a.fill('#entries-1', 'First');
  // A starts empty: its work is kept, and B may discard it.
  await a.click('#start-empty');
  await storeNow(a);
  const b = await openTab(context);
  assert.equal((await keptList(b)).length, 1);
  await b.click('#kept-list button[data-action="discard"]');
  await settled(b);
  assert.match(await b.textContent('#messages'), /^Discarded the kept work/);
  const undoDiscard = await b.$('#messages button');
  // A goes back to its piece (its undo), empty now, and types on: newer work in the discarded
  // piece's place.
  await a.keyboard.press('Control+z');
  await settled(a);
  assert.deepEqual((await rowsOf(a)).entries, []);
  await a.click('#add-level');
  await a.fill('#entries-1', 'Newer in A');
  await storeNow(a);
  await undoDiscard.click();
  await settled(b);
  assert.match(await b.textContent('#messages'), /back under "Kept work" as a piece of its own/);
  // Both are kept: A's newer work where it was, the discarded copy beside it.
  const stored = await storedEntries(b);
  assert.equal(stored.length, 2, JSON.stringify(stored));
  assert.ok(stored.some((entries) => entries.length === 1 && entries[0] === hexOf('Newer in A')));
  assert.ok(stored.some((entries) => entries.length === 4 && entries[0] === hexOf('First')));
  assert.equal(await a.inputValue('#entries-1'), 'Newer in A');
  // B lists the copy, not A's open work, and discarding A's work from a list drawn before A
  // took it up is refused.
  assert.equal((await keptList(b)).length, 1);
  const aPiece = await a.evaluate(() => window.lvltextPage.pieceId());
  await b.evaluate((piece) => {
    const button = document.querySelector('#kept-list button[data-action="discard"]');
    button.dataset.piece = piece;
    button.click();
  }, aPiece);
  await b.waitForFunction(() => /open in another tab now: it was not discarded/.test(document.querySelector('#messages').textContent));
  assert.equal((await storedEntries(b)).length, 2);
  assert.deepEqual(a.errors, []);
  assert.deepEqual(b.errors, []);
  await context.close();
});

test('a reload says what it restored and whether it was saved since; a fresh page restores nothing', async () => {
  const page = await openPage(browser);
  assert.equal(await page.textContent('#messages'), '');
  await openLists(page, workedExample);
  await page.fill('#names-2', 'Edited');
  await reload(page);
  assert.match(await page.textContent('#messages'),
               /^Restored your work: episode 6, 4 levels, last changed .+\. It was not saved since its last change\.$/);
  assert.equal(await page.inputValue('#names-2'), 'Edited');
  // Saved in one step: the script and both lists.
  const names = [];
  page.on('download', (download) => names.push(download.suggestedFilename()));
  await page.click('#save-all');
  await page.waitForFunction(() => /^Saved /.test(document.querySelector('#messages').textContent));
  await eventually(() => names.length >= 3);
  assert.deepEqual(names.sort(), ['6ENTER.TXT', '6NAMES.TXT', 'Q6PATCHFILE.TXT']);
  await reload(page);
  assert.match(await page.textContent('#messages'), /It was saved since its last change\.$/);
  // Saved work is not offered to resume; work changed after saving is, once its tab is closed.
  const other = await openTab(page.context());
  assert.equal(await other.isVisible('#kept'), false);
  await page.fill('#names-2', 'Edited again');
  await page.close({ runBeforeUnload: true });
  await other.waitForSelector('#kept-list li');
  assert.match((await keptList(other))[0], /not saved$/);
  await page.context().close();
});

test('opening lists never drops the work open: another episode starts a piece, one list replaces only its own', async () => {
  const page = await openPage(browser);
  await openLists(page, workedExample);
  await page.fill('#names-2', 'Edited');
  const edited = await rowsOf(page);

  // One list of the other episode: a piece of its own, without the other list of episode 6.
  await openLists(page, listsOf('worked_example_5', ['5ENTER.TXT']));
  const five = await rowsOf(page);
  assert.equal(five.episode, 5);
  assert.equal(five.entries.length, 4);
  assert.deepEqual(five.names, []);
  assert.match(await page.textContent('#messages'),
               /lists of episode 5: they start a piece of work of their own\. The work you had \(episode 6, 4 levels, last changed .+\) is kept under "Kept work"\./);
  assert.match((await keptList(page))[0], /^Episode 6, 4 levels/);
  // Also across a reload.
  await reload(page);
  assert.deepEqual(await rowsOf(page), five);
  await page.click('#kept-list button[data-action="resume"]');
  await settled(page);
  assert.deepEqual(await rowsOf(page), edited);
  assert.match((await keptList(page))[0], /^Episode 5, 4 levels/);

  // One list of this episode replaces that list only, says so, and is taken back.
  await openLists(page, [workedExample[1]]);
  assert.match(await page.textContent('#messages'),
               /Opened 6NAMES\.TXT as 6NAMES\.TXT: 3 lines\.It replaced the 3 lines of 6NAMES\.TXT you had \(with your edits\)\./);
  const replaced = await rowsOf(page);
  assert.deepEqual(replaced.entries, edited.entries);
  assert.equal(replaced.names[1], hexOf('Deep_Pit'));
  await page.click('#messages button');
  await settled(page);
  assert.deepEqual(await rowsOf(page), edited);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('Start empty and Discard keep the way back, also across a reload', async () => {
  const page = await openPage(browser);
  await openLists(page, workedExample);
  await page.fill('#entries-2', 'Edited');
  const edited = await rowsOf(page);
  await page.click('#start-empty');
  assert.deepEqual((await rowsOf(page)).entries, []);
  assert.match(await page.textContent('#messages'), /^Started empty\. The work you had \(episode 6, 4 levels, .+\) is kept under "Kept work"\./);
  await reload(page);
  assert.deepEqual((await rowsOf(page)).entries, []);
  assert.equal((await keptList(page)).length, 1);
  await page.click('#kept-list button[data-action="discard"]');
  await settled(page);
  assert.equal(await page.isVisible('#kept'), false);
  assert.match(await page.textContent('#messages'), /^Discarded the kept work: episode 6, 4 levels/);
  await page.keyboard.press('Control+z');
  await settled(page);
  assert.equal((await keptList(page)).length, 1);
  await page.click('#kept-list button[data-action="resume"]');
  await settled(page);
  assert.deepEqual(await rowsOf(page), edited);
  // Resuming is a step of the history too.
  await page.keyboard.press('Control+z');
  await settled(page);
  assert.deepEqual((await rowsOf(page)).entries, []);
  await page.keyboard.press('Control+Shift+z');
  await settled(page);
  assert.deepEqual(await rowsOf(page), edited);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('work kept by the page before pieces were kept apart is taken over as a piece', async () => {
  const page = await openPage(browser);
  const upper = (text) => hexOf(text).toUpperCase();
  await page.evaluate(([entries, names, file]) => {
    localStorage.clear();
    sessionStorage.clear();
    localStorage.setItem('lvltext.work', JSON.stringify({ episode: 5, entries, names }));
    localStorage.setItem('lvltext.work.entries', file);
  }, [[upper('Old entry'), upper('Second')], [upper('Old name')], upper('Old entry\r\nSecond\r\n')]);
  await reload(page);
  assert.deepEqual(await rowsOf(page), { episode: 5, entries: [hexOf('Old entry'), hexOf('Second')], names: [hexOf('Old name')] });
  assert.match(await page.textContent('#messages'), /^Restored your work: episode 5, 2 levels/);
  assert.equal(await page.evaluate(() => localStorage.getItem('lvltext.work')), null);
  await page.context().close();
});

test('the episode shown comes back with the work: undoing a resume on a fresh page, and an empty page reloaded', async () => {
  const context = await browser.newContext();
  const first = await openTab(context);
  await openLists(first, listsOf('worked_example_5', ['5ENTER.TXT', '5NAMES.TXT']));
  await first.close({ runBeforeUnload: true });
  // A fresh page, on episode 6, resumes the work of episode 5; undone, it is on 6 again.
  const page = await openTab(context);
  assert.equal(await page.textContent('#messages'), 'Work kept from before, not saved, is listed under "Kept work", to resume or discard.');
  await page.click('#kept-list button[data-action="resume"]');
  await settled(page);
  assert.equal((await rowsOf(page)).episode, 5);
  await page.keyboard.press('Control+z');
  await settled(page);
  assert.deepEqual(await rowsOf(page), { episode: 6, entries: [], names: [] });
  assert.equal(await page.isChecked('input[name="episode"][value="6"]'), true);
  // Episode 5 chosen on an empty page stays across a reload.
  await page.check('input[name="episode"][value="5"]');
  await reload(page);
  assert.equal((await rowsOf(page)).episode, 5);
  assert.equal(await page.isChecked('input[name="episode"][value="5"]'), true);
  assert.equal(await page.textContent('#save-script'), 'Save Q5PATCHFILE.TXT');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a tab whose storage is full stays on its work, says so, and keeps it again once there is room', async () => {
  const page = await openPage(browser);
  await openLists(page, workedExample);
  await storeNow(page);
  const piece = await page.evaluate(() => window.lvltextPage.pieceId());
  // Other data fills the browser's storage.
  await page.evaluate(() => {
    let filler = 0;
    for (const size of [256 * 1024, 8 * 1024, 256, 8, 1]) {
      try {
        for (;;) localStorage.setItem(`filler.${filler++}`, 'x'.repeat(size));
      } catch (error) {
        // full, for blocks of this size
      }
    }
  });
  await page.fill('#entries-1', 'Typed while full');
  await storeNow(page);
  assert.match(await page.textContent('#messages'), /could not be kept in this browser's storage .*This tab stays on it/);
  assert.equal(await page.evaluate(() => window.lvltextPage.pieceId()), piece);
  await page.evaluate(() => Object.keys(localStorage).filter((key) => key.startsWith('filler.'))
    .forEach((key) => localStorage.removeItem(key)));
  await page.fill('#names-1', 'Typed with room');
  await storeNow(page);
  assert.match(await page.textContent('#messages'), /kept in this browser's storage again/);
  await reload(page);
  assert.equal(await page.evaluate(() => window.lvltextPage.pieceId()), piece);
  assert.equal(await page.inputValue('#entries-1'), 'Typed while full');
  assert.equal(await page.inputValue('#names-1'), 'Typed with room');
  await page.context().close();
});
