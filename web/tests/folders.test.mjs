// Saving into a folder opened with the browser's directory picker (stubbed here): the page
// writes only what the modder has seen there for the work shown, asks one question that names
// every other file, writes nothing when declined, and says exactly what a failed save did.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  launch, openLists, listsOf, settled, folderStub, eventually, temporaryDirectory, runProgram, dataDir, pagePath,
  nativeInto,
} from './harness.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const hexOf = (file) => fs.readFileSync(file).toString('hex');
const [entries6, names6] = listsOf('worked_example_6', ['6ENTER.TXT', '6NAMES.TXT']);
// Episode 5's files of another mod: texts other than episode 6's.
const [entries5, names5] = listsOf('check_json_5', ['5ENTER.TXT', '5NAMES.TXT']);
const script5 = Buffer.from('%ext VX5\r\n%end\r\n');
const script6 = fs.readFileSync(path.join(dataDir, 'worked_example_6', 'expected', 'Q6PATCHFILE.TXT'));

/// A page whose directory picker gives the folder `name` holding `files` ([name, hex]); its
/// questions are answered with `page.answer` (false at first) and kept in `page.dialogs`.
async function folderPage(files, name = 'levels') {
  const context = await browser.newContext({ acceptDownloads: true });
  await context.addInitScript(folderStub, [files, name]);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  page.dialogs = [];
  page.answer = false;
  page.downloads = [];
  page.on('download', (download) => page.downloads.push(download.suggestedFilename()));
  page.on('dialog', (dialog) => {
    page.dialogs.push(dialog.message());
    if (page.answer) dialog.accept(); else dialog.dismiss();
  });
  await page.goto(new URL(`file://${pagePath}`).href);
  await page.waitForSelector('body[data-ready="true"]');
  await settled(page);
  return page;
}

async function clearMessages(page) {
  await page.evaluate(() => { document.querySelector('#messages').textContent = ''; });
}

async function onDisk(page) {
  return Object.fromEntries(Object.entries(await page.evaluate(() => window.folderFiles()))
    .map(([name, hex]) => [name, Buffer.from(hex, 'hex').toString('latin1')]));
}

/// Clicks `selector` and waits for the page's message about the save.
async function save(page, selector = '#save-all') {
  await settled(page);
  await clearMessages(page);
  await page.click(selector);
  await page.waitForFunction(() => /^(Saved|Nothing|Written)/.test(document.querySelector('#messages').textContent));
  return page.textContent('#messages');
}

async function openFolder(page) {
  await clearMessages(page);
  await page.click('#open-folder');
  await page.waitForFunction(() => document.querySelector('#messages').textContent !== '');
  await settled(page);
  return page.textContent('#messages');
}

/// The question's files, one line each: "<name> (<size>, last changed <time>) holds <what>; <why>."
const askedAbout = (question) => question.split('\n\n')[1].split('\n');

test('after an episode switch, the other episode\'s files are named in one question; declined, nothing is written', async () => {
  const page = await folderPage([
    ['6ENTER.TXT', hexOf(entries6)], ['6NAMES.TXT', hexOf(names6)],
    ['5ENTER.TXT', hexOf(entries5)], ['5NAMES.TXT', hexOf(names5)], ['Q5PATCHFILE.TXT', script5.toString('hex')],
  ]);
  assert.match(await openFolder(page), /^Opened 6ENTER\.TXT as 6ENTER\.TXT: 4 lines\./);
  const before = await onDisk(page);
  await page.check('input[name="episode"][value="5"]');
  assert.match(await save(page), /^Nothing was saved: Q5PATCHFILE\.TXT, 5ENTER\.TXT and 5NAMES\.TXT in the folder levels are as they were\./);
  assert.equal(page.dialogs.length, 1);
  const asked = askedAbout(page.dialogs[0]);
  assert.equal(asked.length, 3);
  assert.match(asked[0], /^Q5PATCHFILE\.TXT \(\d+ bytes, last changed .+\) holds a patch script of episode 5 setting \d+ entry texts and \d+ names; it was not opened here for this work\.$/);
  assert.match(asked[1], /^5ENTER\.TXT \(\d+ bytes, last changed .+\) holds the entry texts of levels 1 to 5; it was not opened here for this work\.$/);
  assert.match(asked[2], /^5NAMES\.TXT \(\d+ bytes, last changed .+\) holds the names of levels 1 to 3; it was not opened here for this work\.$/);
  assert.deepEqual(await onDisk(page), before);

  // Back on episode 6, a script written into the folder meanwhile is asked about too.
  await page.check('input[name="episode"][value="6"]');
  await page.evaluate((hex) => window.changeOnDisk('Q6PATCHFILE.TXT', hex), Buffer.from('%ext VX6\r\n%end\r\n').toString('hex'));
  assert.match(await save(page), /^Nothing was saved/);
  assert.equal(page.dialogs.length, 2);
  assert.match(askedAbout(page.dialogs[1]).join('\n'), /^Q6PATCHFILE\.TXT \(16 bytes, .+\) holds a patch script of episode 6 setting 0 entry texts and 0 names; it was not opened here for this work\.$/);
  page.answer = true;
  assert.equal(await save(page), 'Saved Q6PATCHFILE.TXT, 6ENTER.TXT, 6NAMES.TXT into the folder levels.');
  assert.equal((await onDisk(page))['Q6PATCHFILE.TXT'], script6.toString('latin1'));
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('work from the chooser or "Start empty" is not saved into the folder opened for other work, unless chosen for it', async () => {
  const page = await folderPage([['6ENTER.TXT', hexOf(entries6)], ['6NAMES.TXT', hexOf(names6)]]);
  await openFolder(page);
  const before = await onDisk(page);
  assert.equal(await page.textContent('#folder-name'), 'Saving into the folder levels.');
  // Another mod's lists, of the same episode, from the chooser.
  await openLists(page, listsOf('line_ends_and_bytes_6', ['6ENTER.TXT', '6NAMES.TXT']));
  assert.match(await page.textContent('#folder-name'), /^The folder levels holds other work/);
  assert.match(await save(page), /^Saved Q6PATCHFILE\.TXT, 6ENTER\.TXT, 6NAMES\.TXT as downloads\. Nothing was written into the folder levels, which holds other work;/);
  await eventually(() => page.downloads.length >= 3);
  assert.deepEqual(await onDisk(page), before);

  await page.click('#start-empty');
  await page.click('#add-level');
  assert.match(await save(page), /^Saved .* as downloads\. Nothing was written into the folder levels/);
  await eventually(() => page.downloads.length >= 6);
  assert.deepEqual(page.dialogs, []);
  assert.deepEqual(await onDisk(page), before);

  // Chosen for this work, the folder's lists are named before they are replaced.
  assert.match(await save(page, '#save-folder'), /^Nothing was saved/);
  assert.equal(page.dialogs.length, 1);
  const asked = askedAbout(page.dialogs[0]);
  assert.deepEqual(asked.map((line) => line.replace(/ \(.*/, '')), ['6ENTER.TXT', '6NAMES.TXT']);
  assert.match(asked[0], /holds the entry texts of levels 1 to 4; it was not opened here for this work\.$/);
  assert.deepEqual(await onDisk(page), before);
  assert.equal(await page.textContent('#folder-name'), 'Saving into the folder levels.');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a script with patches of its own beside the lists is replaced only on a question that says how many of its lines are lost', async () => {
  const own = Buffer.from(script6.toString('latin1').replace('%end', '#Patches of my own\r\n%patch $10000 $90\r\n%end'), 'latin1');
  const cases = [
    // files in the folder, what opening says
    [[['Q6PATCHFILE.TXT', own.toString('hex')], ['6ENTER.TXT', hexOf(entries6)], ['6NAMES.TXT', hexOf(names6)]],
      /Left alone: Q6PATCHFILE\.TXT, which is not the script lvltext6 writes from the lists beside it; the lists are opened\. It holds 2 lines the programs do not write: saving asks before it replaces it\./],
  ];
  for (const [files, opening] of cases) {
    const page = await folderPage(files);
    assert.match(await openFolder(page), opening);
    const before = await onDisk(page);
    assert.match(await save(page), /^Nothing was saved/);
    assert.equal(page.dialogs.length, 1, files.length);
    assert.deepEqual(askedAbout(page.dialogs[0]).map((line) => line.replace(/ \(.*/, '')), ['Q6PATCHFILE.TXT']);
    assert.match(page.dialogs[0], /holds a patch script of episode 6 setting 4 entry texts and 3 names, and 2 lines the programs do not write \(other patches, directives or comments of its own\); 2 lines of it would be lost\.\n\nReplace it with the page's work, losing 2 lines\?/);
    assert.deepEqual(await onDisk(page), before);
    page.answer = true;
    assert.match(await save(page), /^Saved Q6PATCHFILE\.TXT, 6ENTER\.TXT, 6NAMES\.TXT into the folder levels\.$/);
    // What the program writes from the lists saved with it.
    const files6 = await onDisk(page);
    const directory = temporaryDirectory();
    for (const name of ['6ENTER.TXT', '6NAMES.TXT']) fs.writeFileSync(path.join(directory, name), files6[name], 'latin1');
    runProgram('lvltext6', directory);
    assert.equal(files6['Q6PATCHFILE.TXT'], fs.readFileSync(path.join(directory, 'Q6PATCHFILE.TXT'), 'latin1'));
    assert.deepEqual(page.errors, []);
    await page.context().close();
  }
});

// A mod's own patch script: the level texts among a version, comments, other patches, a patch
// of its own above the entry slots and a level hint, all kept when the texts are written into it.
const modScript = fs.readFileSync(path.join(dataDir, 'into_mod_script_6', 'input', 'MyMod.txt'));

test('a mod\'s own script opened from a folder is saved back into itself, its other lines kept byte for byte', async () => {
  const page = await folderPage([['Q6PATCHFILE.TXT', modScript.toString('hex')], ['notes.txt', '6d696e65']]);
  assert.match(await openFolder(page), /^Opened Q6PATCHFILE\.TXT as Q6PATCHFILE\.TXT: .*Q6PATCHFILE\.TXT holds \d+ lines the programs do not write \(other patches, directives or comments of its own\): "Save all three" writes the level texts into it in place/);
  const edits = [['#entries-1', 'Edited_in the page'], ['#names-1', 'A new name']];
  for (const [field, text] of edits) {
    await page.fill(field, text);
    const message = await save(page);
    const files = await onDisk(page);
    const native = nativeInto(6, 'Q6PATCHFILE.TXT', modScript,
                              { '6ENTER.TXT': files['6ENTER.TXT'], '6NAMES.TXT': files['6NAMES.TXT'] });
    assert.equal(files['Q6PATCHFILE.TXT'], native.script.toString('latin1'), field);
    assert.equal(native.kept, 8);
    assert.equal(message, 'Saved Q6PATCHFILE.TXT, 6ENTER.TXT, 6NAMES.TXT into the folder levels: the level texts ' +
                          'written into Q6PATCHFILE.TXT in place, and 8 other lines of it kept byte for byte.');
    assert.equal(files['notes.txt'], 'mine');
  }
  // Seen as it is, the script is replaced without a question; changed on disk, it is asked about.
  assert.deepEqual(page.dialogs, []);
  const elsewhere = Buffer.from(modScript.toString('latin1').replace('%end', '# edited elsewhere\r\n%end'), 'latin1');
  await page.evaluate((hex) => window.changeOnDisk('Q6PATCHFILE.TXT', hex), elsewhere.toString('hex'));
  await page.fill('#entries-1', 'Once more');
  const before = await onDisk(page);
  assert.match(await save(page), /^Nothing was saved: Q6PATCHFILE\.TXT, 6ENTER\.TXT and 6NAMES\.TXT in the folder levels are as they were\./);
  assert.equal(page.dialogs.length, 1);
  assert.deepEqual(askedAbout(page.dialogs[0]).map((line) => line.replace(/ \(.*/, '')), ['Q6PATCHFILE.TXT']);
  assert.match(page.dialogs[0], /; it changed since it was opened or saved here\.\n\nReplace it with the page's work\? /);
  assert.deepEqual(await onDisk(page), before);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a script the texts cannot be written into is not saved: the page names the line, writes nothing and offers the texts alone', async () => {
  const mixed = Buffer.from('%ext VX6\r\n%patch $1EF40 "A" $00\r\n%patch $32516 $1E000F40RL\r\n%patch $1FFFE $01020304L\r\n%end\r\n');
  const page = await folderPage([['Q6PATCHFILE.TXT', mixed.toString('hex')]]);
  assert.match(await openFolder(page), /^Opened Q6PATCHFILE\.TXT/);
  await page.fill('#entries-1', 'B');
  const before = await onDisk(page);
  assert.match(await save(page), /^Nothing was saved: the level texts cannot be written into Q6PATCHFILE\.TXT in place\.Q6PATCHFILE\.TXT, line 4, column 8: a patch that writes into the level texts and elsewhere too[^.]*\.Q6PATCHFILE\.TXT, the script of the level texts alone, can still be saved with "Save the script"\.$/);
  assert.equal(await page.getAttribute('#messages', 'class'), 'error');
  assert.deepEqual(await onDisk(page), before);
  assert.deepEqual(page.dialogs, []);
  // The script of the texts alone, as the program writes it from the lists.
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save-script')]);
  assert.equal(download.suggestedFilename(), 'Q6PATCHFILE.TXT');
  const directory = temporaryDirectory();
  fs.writeFileSync(path.join(directory, '6ENTER.TXT'), 'B\r\n');
  runProgram('lvltext6', directory);
  assert.ok(fs.readFileSync(await download.path()).equals(fs.readFileSync(path.join(directory, 'Q6PATCHFILE.TXT'))));
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a locked file or a folder that is gone: the page writes nothing, says why and how to retry, and throws nothing', async () => {
  const page = await folderPage([['6ENTER.TXT', hexOf(entries6)], ['6NAMES.TXT', hexOf(names6)]]);
  await openFolder(page);
  await page.fill('#entries-1', 'Edited');
  const before = await onDisk(page);
  await page.evaluate(() => window.lockFile('6NAMES.TXT'));
  assert.equal(await save(page), 'Nothing was saved: 6NAMES.TXT could not be written (6NAMES.TXT is locked by another ' +
                                 'program); it may be open in another program, or read-only. No file in the folder ' +
                                 'levels was changed. Close the program that holds it, then save again.');
  assert.equal(await page.getAttribute('#messages', 'class'), 'error');
  assert.deepEqual(await onDisk(page), before);

  await page.evaluate(() => window.removeFolder());
  assert.match(await save(page), /^Nothing was saved: the folder levels could not be read \(levels is not there\)\. It may have been moved, renamed or removed\. Open it again with "Open a folder"/);
  assert.equal(await page.getAttribute('#messages', 'class'), 'error');
  assert.deepEqual(page.dialogs, []);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
