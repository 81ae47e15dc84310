// The page as a screen reader meets it, read from chromium's own accessibility tree: every field
// and preview is named after its level, one polite live region tells the verdict once typing
// pauses (not on every keystroke), what was opened, added or removed, and the save control
// stays in the Tab order when it cannot act, saying why.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { launch, openPage, openLists, listsOf, settled, room, holdClock, dataDir } from './harness.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const examples = ['6ENTER.TXT', '6NAMES.TXT'].map((name) => path.join(dataDir, '..', '..', 'examples', name));

/// Keeps what the announcer says from now on; the function returned gives what it said since it
/// was last asked.
async function listen(page) {
  await page.evaluate(() => {
    window.told = [];
    new MutationObserver(() => window.told.push(document.getElementById('announcer').textContent.trim()))
      .observe(document.getElementById('announcer'), { childList: true, characterData: true, subtree: true });
  });
  return () => page.evaluate(() => window.told.splice(0));
}

/// The nodes of chromium's accessibility tree that a screen reader is given (not the ignored
/// ones), in document order: role, name, description and properties. Chromium builds that tree
/// apart from the page and may hand it over before it has caught up with the last change (or
/// before it has built it at all), so it is read again until `ready` holds of it; after ten
/// seconds the last one read is given, for the test's assertions to show what it lacks.
async function accessibilityTree(page, ready = () => true) {
  const session = await page.context().newCDPSession(page);
  await session.send('Accessibility.enable');
  const deadline = Date.now() + 10000;
  let tree = orderedTree(await session.send('Accessibility.getFullAXTree'));
  while (!ready(tree) && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    tree = orderedTree(await session.send('Accessibility.getFullAXTree'));
  }
  await session.detach();
  return tree;
}

function orderedTree({ nodes }) {
  const byId = new Map(nodes.map((node) => [node.nodeId, node]));
  const ordered = [];
  const visit = (node) => {
    if (!node.ignored) {
      const properties = {};
      for (const property of node.properties || []) properties[property.name] = property.value.value;
      const parent = byId.get(node.parentId);
      ordered.push({
        role: node.role && node.role.value, name: node.name ? node.name.value : '',
        description: node.description ? node.description.value : '', properties,
        parentLive: Boolean(parent && (parent.properties || []).some((p) => p.name === 'live')),
      });
    }
    for (const child of node.childIds || []) if (byId.has(child)) visit(byId.get(child));
  };
  const root = nodes.find((node) => !node.parentId);
  if (root) visit(root);
  return ordered;
}

const textboxNames = (tree) => tree.filter((node) => node.role === 'textbox').map((node) => node.name);

/// The names of the fields of levels 1 to `levels`, as the tree must give them.
function fieldNames(levels) {
  const names = [];
  for (let level = 1; level <= levels; level++) names.push(`Level ${level} entry text`, `Level ${level} name`);
  return names;
}

const sameNames = (tree, expected) => JSON.stringify(textboxNames(tree)) === JSON.stringify(expected);

test('each field and each preview is named after its level', async () => {
  const page = await openPage(browser);
  await openLists(page, examples);
  const count = await page.$$eval('#level-list > li', (items) => items.length);
  assert.ok(count >= 6);
  const expected = fieldNames(count);
  const tree = await accessibilityTree(page, (candidate) => sameNames(candidate, expected));
  const names = (role) => tree.filter((node) => node.role === role).map((node) => node.name);
  assert.deepEqual(names('textbox'), expected);
  // Each field is described by what it takes, as shown beside it.
  const first = tree.find((node) => node.name === 'Level 1 entry text');
  assert.equal(first.description, await page.textContent('#entries-1-info'));
  // Every preview the page shows is in the tree under its field's name.
  const shown = await page.$$eval('.shown', (boxes) => boxes
    .filter((box) => box.childElementCount > 0)
    .map((box) => box.parentElement.querySelector('input').getAttribute('aria-label')));
  assert.ok(shown.length > 0);
  assert.deepEqual(names('group').filter((name) => name.endsWith(' as the game shows it')),
                   shown.map((name) => `${name} as the game shows it`));
  for (let level = 1; level <= count; level++) assert.ok(names('button').includes(`Remove level ${level}`));
  // A level's heading is named by its number alone: its buttons, beside it, have names of their own.
  assert.deepEqual(tree.filter((node) => node.role === 'heading' && node.properties.level === 3 && /^Level/.test(node.name))
    .map((node) => node.name), Array.from({ length: count }, (_, i) => `Level ${i + 1}`));
  // A level added later is named after its number like the others.
  await page.click('#add-level');
  await settled(page);
  const again = textboxNames(await accessibilityTree(page, (tree) => textboxNames(tree).length === 2 * (count + 1)));
  assert.deepEqual(again.slice(-2), [`Level ${count + 1} entry text`, `Level ${count + 1} name`]);
  await page.context().close();
});

test('one polite live region tells what changed: not the figures of every keystroke', async () => {
  const page = await openPage(browser);
  // Time stands still in the page unless the test moves it on: what is told while typing, and
  // when, does not depend on how fast this machine types.
  await holdClock(page);
  const told = await listen(page);

  // The only live region in the tree, polite; the room's figure and the messages are not read
  // out by themselves.
  const regions = (await accessibilityTree(page, (tree) => tree.some((node) => node.role === 'status')))
    .filter((node) => node.properties.live && node.properties.live !== 'off' && !node.parentLive);
  assert.deepEqual(regions.map((node) => [node.role, node.properties.live]), [['status', 'polite']]);

  await openLists(page, listsOf('check_over_5', ['5ENTER.TXT', '5NAMES.TXT']));
  // What the messages say, not the way back shown beside them.
  const messages = await page.$$eval('#messages p:not(.buttons)', (lines) => lines.map((line) => line.textContent));
  assert.deepEqual(await told(), [messages.join(' ')]);
  // Once the page has been quiet a moment: the verdict, what to shorten, why no script.
  await page.clock.runFor(3000);
  const verdict = await told();
  assert.equal(verdict.length, 1);
  const over = await room(page);
  assert.ok(verdict[0].startsWith(await page.textContent('#verdict')), verdict[0]);
  assert.match(verdict[0], new RegExp(`Shorten first \\(${over.used - over.available} bytes over\\): ` +
                                      "level 1's name: frees 57 bytes; level 2's name: frees 57 bytes; " +
                                      "level 3's name: frees 57 bytes; and 2 more\\."));
  assert.ok(verdict[0].endsWith(await page.textContent('#save-reason')), verdict[0]);

  // Typing, a key each fifth of a second: nothing while the keys come, then the new verdict
  // once, then silence.
  await page.focus('#names-1');
  await page.keyboard.press('End');
  for (const key of 'abcdef') {
    await page.keyboard.type(key);
    await settled(page);
    await page.clock.runFor(200);
  }
  assert.deepEqual(await told(), []);
  await page.clock.runFor(3000);
  const afterTyping = await told();
  assert.equal(afterTyping.length, 1);
  assert.match(afterTyping[0], new RegExp(`${over.used - over.available + 6} bytes over`));
  await page.clock.runFor(3000);
  assert.deepEqual(await told(), []);
  // Typed back to where it began: the first verdict, told again.
  for (let i = 0; i < 6; i++) await page.keyboard.press('Backspace');
  await settled(page);
  await page.clock.runFor(3000);
  const back = await told();
  assert.equal(back.length, 1);
  assert.equal(back[0], verdict[0]);

  // Levels added and removed are told at once, each time, the same words included.
  await page.click('#level-list .remove[aria-label="Remove level 2"]');
  await page.click('#level-list .remove[aria-label="Remove level 2"]');
  await page.click('#add-level');
  assert.deepEqual(await told(), ['Level 2 removed; the levels after it moved up one.',
                                  'Level 2 removed; the levels after it moved up one.',
                                  `Level ${await page.$$eval('#level-list > li', (items) => items.length)} added.`]);
  await page.context().close();
});

test('levels inserted, moved and removed keep every field named after its place, and are told', async () => {
  const page = await openPage(browser);
  // Time stands still in the page: the verdict, told a moment after a change, is not told while
  // the test reads the tree, however slowly this machine reads it.
  await holdClock(page);
  await openLists(page, examples);
  const count = await page.$$eval('#level-list > li', (items) => items.length);
  const told = await listen(page);
  const changes = [
    ['#level-2 .insert-before', `Level 2 inserted; levels 3 to ${count + 1} moved down one.`, count + 1],
    ['#level-1 .move-down', 'Level 1 moved down to level 2; level 2 is level 1 now.', count + 1],
    ['#level-4 .move-up', 'Level 4 moved up to level 3; level 3 is level 4 now.', count + 1],
    [`#level-${count + 1} .insert-after`, `Level ${count + 2} inserted.`, count + 2],
    ['#level-1 .remove', 'Level 1 removed; the levels after it moved up one.', count + 1],
  ];
  for (const [button, said, levels] of changes) {
    await page.click(button);
    await settled(page);
    assert.deepEqual(await told(), [said], button);
    const expected = fieldNames(levels);
    const tree = await accessibilityTree(page, (candidate) => sameNames(candidate, expected));
    assert.deepEqual(textboxNames(tree), expected, button);
    // Each preview, shown or not yet, is named after the field above it.
    const previews = await page.$$eval('.shown', (boxes) => boxes.map((box) => [
      box.parentElement.querySelector('input').getAttribute('aria-label'), box.getAttribute('aria-label')]));
    assert.equal(previews.length, 2 * levels, button);
    for (const [field, preview] of previews) assert.equal(preview, `${field} as the game shows it`, button);
  }
  await page.context().close();
});

test('the save control cannot act on texts over the room, stays in the Tab order and says why', async () => {
  const page = await openPage(browser);
  await openLists(page, listsOf('check_over_5', ['5ENTER.TXT', '5NAMES.TXT']));
  const reason = await page.textContent('#save-reason');
  assert.match(reason, /^The texts do not fit: \d+ bytes over\. lvltext5 would stop/);
  const controlNames = { 'save-script': 'Save Q5PATCHFILE.TXT',
                         'save-all': 'Save all three (Q5PATCHFILE.TXT, 5ENTER.TXT, 5NAMES.TXT)' };
  // The control as the tree gives it once it shows the state the page has set on it.
  const control = (id) => {
    const find = (tree) => tree.find((node) => node.role === 'button' && node.name === controlNames[id]);
    return page.evaluate((element) => document.getElementById(element).getAttribute('aria-disabled'), id)
      .then((disabled) => accessibilityTree(page, (tree) => {
        const node = find(tree);
        return node !== undefined && Boolean(node.properties.disabled) === (disabled === 'true');
      }))
      .then(find);
  };
  let downloads = 0;
  page.on('download', () => downloads++);
  // The script's own save and the one that saves all three alike.
  for (const id of Object.keys(controlNames)) {
    const over = await control(id);
    assert.equal(over.properties.disabled, true, id);
    assert.equal(over.properties.focusable, true, id);
    assert.equal(over.description, reason, id);
    // Reached by Tab from the control before it.
    await page.focus('#add-level');
    let focused = '';
    for (let presses = 0; presses < 10 && focused !== id; presses++) {
      await page.keyboard.press('Tab');
      focused = await page.evaluate(() => document.activeElement.id);
    }
    assert.equal(focused, id);
    // Pressed, it saves nothing and says why.
    await page.evaluate(() => { document.getElementById('announcer').textContent = ''; });
    await page.keyboard.press('Enter');
    assert.equal(await page.textContent('#announcer'), reason, id);
  }
  // Once the texts fit, they act, with nothing to explain.
  while ((await room(page)).used > (await room(page)).available) await page.click('#level-list .remove');
  for (const id of Object.keys(controlNames)) {
    const fits = await control(id);
    assert.equal(fits.properties.disabled, undefined, id);
    assert.equal(fits.description, '', id);
  }
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save-script')]);
  assert.equal(download.suggestedFilename(), 'Q5PATCHFILE.TXT');
  assert.equal(downloads, 1);
  await page.context().close();
});

test('after Undo or Redo beside a message, focus is on the field or level that changed', async () => {
  const page = await openPage(browser);
  await openLists(page, examples);
  const count = await page.$$eval('#level-list > li', (items) => items.length);
  const paste = (selector, text) => page.evaluate(([selector, text]) => {
    const field = document.querySelector(selector);
    field.focus();
    const data = new DataTransfer();
    data.setData('text/plain', text);
    field.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, [selector, text]);
  const cases = [
    // change, focus after its Undo beside the message, and after the Redo beside the next one;
    // each change stays made
    ['moving level 3 down', () => page.click('#level-3 .move-down'), 'entries-3', 'entries-3'],
    [`adding level ${count + 1}`, () => page.click('#add-level'), `entries-${count}`, `entries-${count + 1}`],
    ['inserting level 1', () => page.click('#level-1 .insert-before'), 'entries-1', 'entries-1'],
    ['pasting in level 4\'s name', () => paste('#names-4', 'one\ntwo'), 'names-4', 'names-4'],
    ['removing level 2', () => page.click('#level-2 .remove'), 'entries-2', 'entries-2'],
  ];
  const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
  for (const [change, act, afterUndo, afterRedo] of cases) {
    await act();
    await settled(page);
    await page.click(`#messages button[aria-label="Undo ${change}"]`);
    await settled(page);
    assert.match(await page.textContent('#messages'), new RegExp(`^Undone: ${change}\\.`));
    assert.equal(await focused(), afterUndo, `${change}, undone`);
    await page.click(`#messages button[aria-label="Redo ${change}"]`);
    await settled(page);
    assert.match(await page.textContent('#messages'), new RegExp(`^Redone: ${change}\\.`));
    assert.equal(await focused(), afterRedo, `${change}, redone`);
  }
  await page.context().close();
});
