// Opening files: by the chooser and by dropping, found by name in any case, and a file that is
// no list refused with a clear message while the page stays usable.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import {
  launch, openPage, settled, room, temporaryDirectory, rowsOf, checkedRoom, dataDir, openLists, downloadFrom, runProgram,
} from './harness.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const workedExample = ['6ENTER.TXT', '6NAMES.TXT'].map((name) => path.join(dataDir, 'worked_example_6', 'input', name));

async function messages(page) {
  return page.textContent('#messages');
}

test('a file that is no list is refused with a message, and the page goes on', async () => {
  const page = await openPage(browser);
  await page.setInputFiles('#open-files', workedExample);
  await page.waitForFunction(() => /^Opened /.test(document.querySelector('#messages').textContent));
  const rows = await rowsOf(page);
  const directory = temporaryDirectory();
  const png = Buffer.concat([Buffer.from('89504E470D0A1A0A0000000D49484452', 'hex'), crypto.randomBytes(4000)]);
  const cases = [
    // name, bytes, what the message must say
    ['6ENTER.TXT', null, /6ENTER\.TXT is 50\.0 MB.*not opened/],
    ['6names.txt', png, /6names\.txt: it looks like a PNG image, not a text list/],
    ['6ENTER.TXT', Buffer.from('\ufeffWelcome\r\nto the caves\r\n', 'utf16le'),
     /6ENTER\.TXT: it is saved as UTF-16 \(little-endian\) \(what Notepad calls "Unicode"\).*Save it in your editor as ANSI or UTF-8, then open it again\. Not opened\./],
    ['6ENTER.TXT', Buffer.from('x\n'.repeat(10001)), /holds 10,001 lines, one per level: the page opens lists of up to 10,000 lines/],
    ['notes.txt', Buffer.from('Hello\r\n'), /notes\.txt: not a list or a patch script of either episode.*6ENTER\.TXT and 6NAMES\.TXT/],
  ];
  for (const [name, bytes, message] of cases) {
    const file = path.join(directory, name);
    if (bytes) {
      fs.writeFileSync(file, bytes);
    } else {
      // 50 MB of random bytes, written in pieces.
      const out = fs.openSync(file, 'w');
      for (let i = 0; i < 50; i++) fs.writeSync(out, crypto.randomBytes(1024 * 1024));
      fs.closeSync(out);
    }
    // The message of the opening before must not be taken for this one's.
    await page.evaluate(() => { document.querySelector('#messages').textContent = ''; });
    await page.setInputFiles('#open-files', [file]);
    await page.waitForFunction(() => document.querySelector('#messages').textContent !== '');
    assert.match(await messages(page), message);
    assert.equal(await page.getAttribute('#messages', 'class'), 'error');
    // The lists are as they were, and an edit is still answered at once.
    assert.deepEqual(await rowsOf(page), rows);
    const used = (await room(page)).used;
    await page.fill('#names-3', 'Deep_Pit!');
    assert.equal((await room(page)).used, used + 10);
    await page.fill('#names-3', 'Deep_Pit');
    fs.rmSync(file);
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('lists dropped on the page are opened, found by name in any case, episode and all', async () => {
  const page = await openPage(browser);
  const files = [
    ['5enter.TXT', fs.readFileSync(path.join(dataDir, 'worked_example_5', 'input', '5ENTER.TXT'))],
    ['5Names.txt', fs.readFileSync(path.join(dataDir, 'worked_example_5', 'input', '5NAMES.TXT'))],
    ['readme.txt', Buffer.from('not a list')],
  ];
  const transfer = await page.evaluateHandle((list) => {
    const data = new DataTransfer();
    for (const [name, hex] of list) {
      const bytes = new Uint8Array(hex.match(/../g).map((pair) => parseInt(pair, 16)));
      data.items.add(new File([bytes], name));
    }
    return data;
  }, files.map(([name, bytes]) => [name, bytes.toString('hex')]));
  await page.dispatchEvent('body', 'drop', { dataTransfer: transfer });
  await page.waitForFunction(() => /^Opened /.test(document.querySelector('#messages').textContent));
  await settled(page);
  const text = await messages(page);
  assert.match(text, /Opened 5enter\.TXT as 5ENTER\.TXT: 4 lines\./);
  assert.match(text, /Opened 5Names\.txt as 5NAMES\.TXT: 3 lines\./);
  assert.match(text, /Left alone, not a list of episode 5: readme\.txt\./);
  assert.equal(await page.isChecked('input[name="episode"][value="5"]'), true);
  assert.equal(await page.textContent('#save-script'), 'Save Q5PATCHFILE.TXT');
  const { used, available } = await room(page);
  assert.deepEqual({ used, available }, checkedRoom(path.join(dataDir, 'worked_example_5', 'input'), 5));
  await page.context().close();
});

test('a list far past the room is checked off the page\'s thread: typing goes on meanwhile', async () => {
  const page = await openPage(browser);
  assert.equal(await page.evaluate(() => window.lvltextPage.checksInWorker()), true);
  // The check's answers are held in the worker until the test lets them go: however fast the
  // machine, the edit below is made while the check is still at work.
  const worker = page.workers()[0] || await page.waitForEvent('worker');
  await worker.evaluate(() => {
    const check = self.onmessage;
    const held = [];
    self.onmessage = (event) => held.push(event);
    self.releaseChecks = () => {
      self.onmessage = check;
      for (const event of held) check(event);
      return held.length;
    };
  });
  // A thousand distinct lines of a thousand bytes: the check places a megabyte of text.
  const directory = temporaryDirectory();
  const lines = [];
  for (let i = 0; i < 1000; i++) lines.push(crypto.randomBytes(500).toString('hex'));
  fs.writeFileSync(path.join(directory, '6ENTER.TXT'), lines.join('\r\n') + '\r\n');
  await page.setInputFiles('#open-files', [path.join(directory, '6ENTER.TXT')]);
  await page.waitForFunction(() => /^Opened /.test(document.querySelector('#messages').textContent));
  // While the check works on the list, an edit is taken at once.
  assert.equal(await page.getAttribute('body', 'data-pending'), 'true');
  await page.fill('#names-1', 'typed meanwhile');
  assert.equal(await page.getAttribute('body', 'data-pending'), 'true');
  assert.equal((await rowsOf(page)).names[0], Buffer.from('typed meanwhile').toString('hex'));
  // One request at a time: the edit waits for the list's answer, and is checked after it.
  assert.equal(await worker.evaluate(() => self.releaseChecks()), 1);
  // The answer, when it comes, is for the lists as they are at the end.
  const { used } = await room(page);
  assert.equal(used, 1000 * 1001 + 'typed meanwhile'.length + 1);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the page opens every list it saves: 5,000 levels from a script, saved and opened again; past 10,000 it refuses and says so', async () => {
  // Lists of `levels` lines, two texts taking turns, and the script lvltext6 writes from them.
  const scriptOf = (levels) => {
    const directory = temporaryDirectory();
    const lines = Array.from({ length: levels }, (_, i) => (i % 2 ? 'Onward' : 'Hi'));
    fs.writeFileSync(path.join(directory, '6ENTER.TXT'), lines.map((line) => `${line}\r\n`).join(''));
    assert.equal(runProgram('lvltext6', directory).status, 0);
    return directory;
  };
  const made = scriptOf(5000);
  const fromScript = temporaryDirectory();
  fs.copyFileSync(path.join(made, 'Q6PATCHFILE.TXT'), path.join(fromScript, 'Q6PATCHFILE.TXT'));
  runProgram('lvltext-lists', fromScript, ['6']);

  const page = await openPage(browser);
  await openLists(page, [path.join(fromScript, 'Q6PATCHFILE.TXT')]);
  assert.match(await messages(page), /^Opened Q6PATCHFILE\.TXT as Q6PATCHFILE\.TXT: 5000 levels/);
  const saved = await downloadFrom(page, '#save-entries');
  assert.ok(saved.bytes.equals(fs.readFileSync(path.join(fromScript, '6ENTER.TXT'))), 'saved as lvltext-lists writes it');
  const again = temporaryDirectory();
  fs.writeFileSync(path.join(again, '6ENTER.TXT'), saved.bytes);
  const reopened = await openPage(browser);
  await openLists(reopened, [path.join(again, '6ENTER.TXT')]);
  assert.match(await messages(reopened), /^Opened 6ENTER\.TXT as 6ENTER\.TXT: 5000 lines\./);
  assert.equal((await room(reopened)).used, checkedRoom(again, 6).used);
  assert.equal((await rowsOf(reopened)).entries.length, 5000);
  await reopened.context().close();

  // A script of more levels than the page holds opens nothing, and says why.
  await page.evaluate(() => { document.querySelector('#messages').textContent = ''; });
  await page.setInputFiles('#open-files', [path.join(scriptOf(10001), 'Q6PATCHFILE.TXT')]);
  await page.waitForFunction(() => document.querySelector('#messages').textContent !== '');
  assert.match(await messages(page), /^Q6PATCHFILE\.TXT was not opened: it sets 10,001 levels, and the page holds up to 10,000\./);
  assert.equal((await rowsOf(page)).entries.length, 5000);
  assert.deepEqual(page.errors, []);
  await page.context().close();

  // A list of 10,000 lines opens, and no level is added past it.
  const full = temporaryDirectory();
  fs.writeFileSync(path.join(full, '6ENTER.TXT'), 'x\r\n'.repeat(10000));
  const atLimit = await openPage(browser);
  await openLists(atLimit, [path.join(full, '6ENTER.TXT')]);
  for (const button of ['#add-level', '#level-10000 .insert-after', '#level-1 .insert-before']) {
    await atLimit.click(button);
    assert.equal(await messages(atLimit), 'The page holds up to 10,000 levels: no level was added.', button);
    assert.equal(await atLimit.$$eval('#level-list > li', (items) => items.length), 10000, button);
  }
  assert.deepEqual(atLimit.errors, []);
  await atLimit.context().close();
});
