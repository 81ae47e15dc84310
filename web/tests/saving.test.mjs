// Saving: an edited list is saved as edited, one control saves the script and both lists, into
// a folder opened with the browser's directory picker (stubbed here) where there is one, asking
// before it replaces a file changed on disk meanwhile; an empty page asks before it saves.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  launch, openPage, openTab, openLists, listsOf, downloadFrom, temporaryDirectory, runProgram, saveListsInto,
  checkedReport, pageReport, settled, folderStub, eventually, holdClock, reload, nativeInto, dataDir,
} from './harness.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const workedExample = listsOf('worked_example_6', ['6ENTER.TXT', '6NAMES.TXT']);

test('an opened list is saved as edited, whatever the edit; edited back, as the file was', async () => {
  const files = listsOf('line_ends_and_bytes_6', ['6ENTER.TXT', '6NAMES.TXT']);
  const opened = fs.readFileSync(files[0]);
  const cases = [
    // field, text, saved as the file was opened
    ['#entries-7', '  spaced', false], // only shortens a row
    ['#entries-7', '  spaced  ', true], // back to the row as read
    ['#entries-2', 'CR LF lin', false],
    ['#entries-2', '', false],
    ['#entries-2', 'CR LF line', true],
    ['#entries-8', 'last, edited', false],
  ];
  const page = await openPage(browser);
  await openLists(page, files);
  for (const [field, text, asOpened] of cases) {
    await page.fill(field, text);
    const directory = temporaryDirectory();
    await saveListsInto(page, directory);
    const saved = fs.readFileSync(path.join(directory, '6ENTER.TXT'));
    assert.equal(saved.equals(opened), asOpened, `${field} = ${text}`);
    // Read back by the programs' own code, the saved lists are the rows shown.
    assert.deepEqual(await pageReport(page), checkedReport(directory, 6), `${field} = ${text}`);
  }
  await page.context().close();
});

test('a folder opened with the directory picker is read from and saved into, asking before it replaces a file changed meanwhile', async () => {
  const context = await browser.newContext();
  await context.addInitScript(folderStub, [[
    ['6enter.txt', fs.readFileSync(workedExample[0]).toString('hex')],
    ['6NAMES.TXT', fs.readFileSync(workedExample[1]).toString('hex')],
    ['notes.txt', Buffer.from('not a list').toString('hex')],
  ], 'levels']);
  const page = await context.newPage();
  await page.goto(new URL(`file://${process.env.LVLTEXT_PAGE}`).href);
  await page.waitForSelector('body[data-ready="true"]');
  const dialogs = [];
  let answer = false;
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.message());
    if (answer) dialog.accept(); else dialog.dismiss();
  });
  const onDisk = async () => Object.fromEntries(Object.entries(await page.evaluate(() => window.folderFiles()))
    .map(([name, hex]) => [name, Buffer.from(hex, 'hex')]));
  const saveAll = async () => {
    await settled(page);
    await page.evaluate(() => { document.querySelector('#messages').textContent = ''; });
    await page.click('#save-all');
    await page.waitForFunction(() => /^(Saved|Nothing)/.test(document.querySelector('#messages').textContent));
    return page.textContent('#messages');
  };

  await page.click('#open-folder');
  await page.waitForFunction(() => /^Opened /.test(document.querySelector('#messages').textContent));
  assert.match(await page.textContent('#messages'), /Opened 6enter\.txt as 6ENTER\.TXT: 4 lines\.Opened 6NAMES\.TXT as 6NAMES\.TXT: 3 lines\./);
  await page.fill('#entries-2', 'Saved into the folder');
  assert.equal(await saveAll(), 'Saved Q6PATCHFILE.TXT, 6enter.txt, 6NAMES.TXT into the folder levels.');
  assert.deepEqual(dialogs, []);
  // The lists are written over the files the program reads, in their own case; the script is
  // the program's from those lists.
  let files = await onDisk();
  assert.deepEqual(Object.keys(files).sort(), ['6NAMES.TXT', '6enter.txt', 'Q6PATCHFILE.TXT', 'notes.txt']);
  const directory = temporaryDirectory();
  fs.writeFileSync(path.join(directory, '6ENTER.TXT'), files['6enter.txt']);
  fs.writeFileSync(path.join(directory, '6NAMES.TXT'), files['6NAMES.TXT']);
  assert.ok(files['6NAMES.TXT'].equals(fs.readFileSync(workedExample[1])));
  runProgram('lvltext6', directory);
  assert.ok(files['Q6PATCHFILE.TXT'].equals(fs.readFileSync(path.join(directory, 'Q6PATCHFILE.TXT'))));
  assert.match(files['6enter.txt'].toString('latin1'), /^Hello_there\r\nSaved into the folder\r\n/);

  // Another program changes 6NAMES.TXT meanwhile: the page asks before replacing it, and,
  // declined, writes nothing at all.
  await page.evaluate((hex) => window.changeOnDisk('6NAMES.TXT', hex), Buffer.from('Changed elsewhere\r\n').toString('hex'));
  await page.fill('#names-1', 'Named here');
  const before = await onDisk();
  assert.equal(await saveAll(), 'Nothing was saved: Q6PATCHFILE.TXT, 6enter.txt and 6NAMES.TXT in the folder levels ' +
                                'are as they were. Save again to be asked again, or download each file with its own button.');
  assert.equal(dialogs.length, 1);
  assert.match(dialogs[0], /^Saving into the folder levels would replace a file you have not seen here as they are now:\n\n6NAMES\.TXT \(19 bytes, last changed .+\) holds the names of level 1; it changed since it was opened or saved here\.\n\nReplace it with the page's work\? \(Cancel writes nothing\.\)$/);
  files = await onDisk();
  assert.deepEqual(files, before);
  assert.equal(files['6NAMES.TXT'].toString('latin1'), 'Changed elsewhere\r\n');
  answer = true;
  assert.equal(await saveAll(), 'Saved Q6PATCHFILE.TXT, 6enter.txt, 6NAMES.TXT into the folder levels.');
  assert.equal(dialogs.length, 2);
  files = await onDisk();
  assert.match(files['6NAMES.TXT'].toString('latin1'), /^Named here\r\nDeep_Pit\r\n/);
  // Written by the page, it is not asked about again.
  assert.equal(await saveAll(), 'Saved Q6PATCHFILE.TXT, 6enter.txt, 6NAMES.TXT into the folder levels.');
  assert.equal(dialogs.length, 2);
  // Saved over a list named in its own case, the work counts as saved.
  await page.click('#start-empty');
  assert.match(await page.textContent('#messages'), /^Started empty\. The work you had \(.+\) was saved since its last change\./);
  await context.close();
});

test('"Save all" downloads the script and both lists where there is no directory picker; an empty page asks first', async () => {
  const context = await browser.newContext({ acceptDownloads: true });
  await context.addInitScript(() => { delete Window.prototype.showDirectoryPicker; delete window.showDirectoryPicker; });
  const page = await openTab(context);
  const downloads = [];
  page.on('download', async (download) => downloads.push({ name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) }));
  const dialogs = [];
  let answer = false;
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.message());
    if (answer) dialog.accept(); else dialog.dismiss();
  });
  assert.equal(await page.isVisible('#open-folder'), false);
  // Empty: nothing replaces real lists without asking.
  await page.click('#save-all');
  await page.waitForFunction(() => document.querySelector('#messages').textContent === 'Nothing was saved.');
  assert.match(dialogs[0], /^There are no levels: 6ENTER\.TXT and 6NAMES\.TXT would be saved empty/);
  await page.click('#save-entries');
  assert.equal(dialogs.length, 2);
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.deepEqual(downloads, []);

  await openLists(page, workedExample);
  await page.fill('#names-3', 'Deepest_Pit');
  await page.click('#save-all');
  await page.waitForFunction(() => /^Saved /.test(document.querySelector('#messages').textContent));
  await eventually(() => downloads.length >= 3);
  assert.deepEqual(downloads.map((download) => download.name).sort(), ['6ENTER.TXT', '6NAMES.TXT', 'Q6PATCHFILE.TXT']);
  assert.equal(dialogs.length, 2);
  const directory = temporaryDirectory();
  for (const { name, bytes } of downloads) fs.writeFileSync(path.join(directory, name), bytes);
  const script = fs.readFileSync(path.join(directory, 'Q6PATCHFILE.TXT'));
  runProgram('lvltext6', directory);
  assert.ok(script.equals(fs.readFileSync(path.join(directory, 'Q6PATCHFILE.TXT'))));
  assert.ok(fs.readFileSync(path.join(directory, '6ENTER.TXT')).equals(fs.readFileSync(workedExample[0])));

  // Over the room: the control says why it cannot act, and saves nothing.
  await openLists(page, listsOf('check_over_5', ['5ENTER.TXT', '5NAMES.TXT']));
  assert.equal(await page.getAttribute('#save-all', 'aria-disabled'), 'true');
  await page.click('#save-all', { force: true });
  assert.match(await page.textContent('#messages'), /^The texts do not fit: \d+ bytes over\./);
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(downloads.length, 3);
  await page.context().close();
});

test('saving the script alone does not count the work as saved: it stays under "Kept work" until its lists are saved too', async () => {
  const page = await openPage(browser);
  await openLists(page, workedExample);
  await page.fill('#names-3', 'Deepest_Pit');
  assert.equal((await downloadFrom(page, '#save-script')).name, 'Q6PATCHFILE.TXT');
  await page.click('#start-empty');
  assert.match(await page.textContent('#messages'), /^Started empty\. The work you had \(episode 6, 4 levels, .+\) is kept under "Kept work"\./);
  assert.equal(await page.locator('#kept-list li').count(), 1);
  // Back on it, the lists saved as well: now it is saved, and no longer listed.
  await page.keyboard.press('Control+z');
  await settled(page);
  assert.equal(await page.inputValue('#names-3'), 'Deepest_Pit');
  await saveListsInto(page, temporaryDirectory());
  await page.click('#start-empty');
  assert.match(await page.textContent('#messages'), /^Started empty\. The work you had \(episode 6, 4 levels, .+\) was saved since its last change\./);
  assert.equal(await page.locator('#kept-list li').count(), 0);
  await page.context().close();
});

test('"Save all three" as downloads hands them over a second apart; a change made meanwhile is not counted as saved', async () => {
  const page = await openPage(browser);
  await openLists(page, workedExample);
  const downloads = [];
  page.on('download', (download) => downloads.push(download.suggestedFilename()));
  // The page's clock stands still: the second and third files wait for it.
  await holdClock(page);
  await page.click('#save-all');
  await page.waitForFunction(() => /^Saving /.test(document.querySelector('#messages').textContent));
  assert.equal(await page.textContent('#messages'),
               'Saving Q6PATCHFILE.TXT, 6ENTER.TXT, 6NAMES.TXT as downloads, one a second after the other…');
  await page.fill('#entries-1', 'Changed while saving');
  await page.clock.runFor(3000);
  await page.waitForFunction(() => /^Saved /.test(document.querySelector('#messages').textContent));
  assert.equal(await page.textContent('#messages'), 'Saved Q6PATCHFILE.TXT, 6ENTER.TXT, 6NAMES.TXT as downloads.');
  await eventually(() => downloads.length === 3);
  assert.deepEqual(downloads, ['Q6PATCHFILE.TXT', '6ENTER.TXT', '6NAMES.TXT']);
  await page.clock.resume();
  await reload(page);
  assert.match(await page.textContent('#messages'), /It was not saved since its last change\./);
  await page.context().close();
});

test('a mod\'s own script from the chooser is saved back under its own name with the texts in it, also after a reload', async () => {
  const directory = temporaryDirectory();
  const mod = fs.readFileSync(path.join(dataDir, 'into_mod_script_6', 'input', 'MyMod.txt'));
  const file = path.join(directory, 'q6patchfile.txt');
  fs.writeFileSync(file, mod);
  const page = await openPage(browser);
  const downloads = [];
  page.on('download', async (download) => downloads.push({ name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) }));
  await openLists(page, [file]);
  await page.fill('#entries-1', 'From the chooser');
  for (const step of ['saved', 'reloaded']) {
    if (step === 'reloaded') {
      await reload(page);
      await page.fill('#names-1', 'After a reload');
    }
    downloads.length = 0;
    await page.click('#save-all');
    await page.waitForFunction(() => /^Saved /.test(document.querySelector('#messages').textContent));
    await eventually(() => downloads.length >= 3);
    // The mod's script under its own name: the texts-only script is not saved over it.
    assert.deepEqual(downloads.map((download) => download.name), ['q6patchfile.txt', '6ENTER.TXT', '6NAMES.TXT'], step);
    const lists = Object.fromEntries(downloads.slice(1).map(({ name, bytes }) => [name, bytes]));
    const native = nativeInto(6, 'q6patchfile.txt', mod, lists);
    assert.ok(downloads[0].bytes.equals(native.script), step);
    assert.equal(await page.textContent('#messages'), 'Saved q6patchfile.txt, 6ENTER.TXT, 6NAMES.TXT as downloads: the level ' +
                 `texts written into q6patchfile.txt in place, and ${native.kept} other lines of it kept byte for byte.`);
  }
  // The script of the texts alone is still offered under its own name.
  const alone = await downloadFrom(page, '#save-script');
  assert.equal(alone.name, 'Q6PATCHFILE.TXT');
  const plain = temporaryDirectory();
  for (const { name, bytes } of downloads.slice(1)) fs.writeFileSync(path.join(plain, name), bytes);
  runProgram('lvltext6', plain);
  assert.ok(alone.bytes.equals(fs.readFileSync(path.join(plain, 'Q6PATCHFILE.TXT'))));
  assert.match(await page.textContent('#messages'), /^Saved Q6PATCHFILE\.TXT as a download: the level texts alone, without the other lines of q6patchfile\.txt\./);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
