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

test('each tab works on its own piece; a tab on the same piece is told, and older copies never win', async () => {
  const context = await browser.newContext();
  const a = await openTab(context);
  await openLists(a, workedExample);
  await a.fill('#entries-1', 'Newer in A');
  await storeNow(a);
  // A second tab starts with nothing of its own and offers A's work to resume.
  const b = await openTab(context);
  assert.deepEqual((await rowsOf(b)).entries, []);
  assert.match((await keptList(b)).join('\n'), /^Episode 6, 4 levels, last changed .+, not saved$/);
  assert.equal(await b.textContent('#messages'), 'Work kept from before, not saved, is listed under "Kept work", to resume or discard.');
  // A goes on; B, left open and then closed, writes nothing over A's newer work.
  await a.fill('#entries-1', 'Newest in A');
  await storeNow(a);
  await b.close({ runBeforeUnload: true });
  const c = await openTab(context);
  await c.click('#kept-list button[data-action="resume"]');
  await settled(c);
  assert.deepEqual(await rowsOf(c), await rowsOf(a));
  assert.equal(await c.inputValue('#entries-1'), 'Newest in A');
  // Both tabs on the piece are told.
  await messageMatches(c, /open in another tab too/);
  await messageMatches(a, /open in another tab too/);

  // A change in one tab is followed by the other, which changed nothing meanwhile.
  await c.fill('#names-1', 'Named in C');
  await storeNow(c);
  await a.waitForFunction(() => document.querySelector('#names-1').value === 'Named in C');
  assert.deepEqual(await rowsOf(a), await rowsOf(c));
  await messageMatches(a, /changed in another tab/);

  // A changes it while another tab writes it first (done here in one step, so that no timer
  // can come between): A keeps its work as a piece of its own, and the other's stays as written.
  const piece = await a.evaluate(() => window.lvltextPage.pieceId());
  await a.evaluate(([hexC]) => {
    const input = document.querySelector('#entries-2');
    input.value = 'from A';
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
  assert.notEqual(await a.evaluate(() => window.lvltextPage.pieceId()), piece);
  assert.match(await a.textContent('#messages'), /also changed in another tab\. Both are kept/);
  const stored = await storedEntries(a);
  const message = `stored: ${JSON.stringify(stored)}`;
  assert.equal(stored.length, 2, message);
  assert.ok(stored.some((entries) => entries[1] === hexOf('from A') && entries[2] !== hexOf('from C')), message);
  assert.ok(stored.some((entries) => entries[2] === hexOf('from C') && entries[1] !== hexOf('from A')), message);
  // C, which changed nothing meanwhile, shows the piece as written.
  await c.waitForFunction(() => document.querySelector('#entries-3').value === 'from C');
  assert.match((await keptList(a)).join('\n'), /^Episode 6, 4 levels/);
  assert.deepEqual(a.errors, []);
  assert.deepEqual(c.errors, []);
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
  // Saved work is not offered to resume; work changed after saving is.
  const other = await openTab(page.context());
  assert.equal(await other.isVisible('#kept'), false);
  await page.fill('#names-2', 'Edited again');
  await storeNow(page);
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
  assert.equal(await page.isVisible('#kept'), false);
  assert.match(await page.textContent('#messages'), /^Discarded the kept work: episode 6, 4 levels/);
  await page.keyboard.press('Control+z');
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
