// Saving into a folder, without a browser, over a fake folder: nothing the page has not seen is
// replaced without one question that names it, declining writes nothing, and the files are
// written all or none, with a message that says what happened to each.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { unit, fakeLvltext, fakeFolder, bytesOf } from './fakes.mjs';

const PageFiles = unit('files');

const listsOf = (entries, names, script) => [
  { name: 'Q6PATCHFILE.TXT', bytes: bytesOf(script) },
  { name: '6ENTER.TXT', bytes: bytesOf(entries) },
  { name: '6NAMES.TXT', bytes: bytesOf(names) },
];
const page = listsOf('New entry\r\n', 'New name\r\n', '%ext new\r\n%end\r\n');

/// Saves `page` into `folder`, seen as `seen` (name to text), answering each question `answer`.
async function save(folder, seen, answer = false, files = page, holds = () => ({ what: 'something' })) {
  const target = PageFiles.folderTarget(folder.handle, new Map(Object.entries(seen).map(([name, text]) => [name.toUpperCase(), bytesOf(text)])));
  const questions = [];
  const outcome = await PageFiles.saveFiles(target, files, {
    ask: (question) => {
      questions.push(question);
      return answer;
    },
    holds,
    findName: fakeLvltext.findListName,
  });
  return { ...outcome, questions, target };
}

const opened = { '6enter.txt': 'Entry\r\n', '6NAMES.TXT': 'Name\r\n', 'Q6PATCHFILE.TXT': '%ext old\r\n%end\r\n' };

test('files as seen are replaced without a question, over the names the programs read, and read back', async () => {
  const folder = fakeFolder('mod', { ...opened, 'notes.txt': 'mine' });
  const { saved, written, lines, questions, target } = await save(folder, opened);
  assert.deepEqual(questions, []);
  assert.equal(saved, true);
  assert.deepEqual(written, ['Q6PATCHFILE.TXT', '6ENTER.TXT', '6NAMES.TXT']);
  assert.deepEqual(lines, ['Saved Q6PATCHFILE.TXT, 6enter.txt, 6NAMES.TXT into the folder mod.']);
  assert.deepEqual(folder.names(), ['6NAMES.TXT', '6enter.txt', 'Q6PATCHFILE.TXT', 'notes.txt']);
  assert.equal(folder.text('6enter.txt'), 'New entry\r\n');
  // What the page wrote is what it has seen there now.
  assert.equal(Buffer.from(target.bases.get('6ENTER.TXT')).toString('latin1'), 'New entry\r\n');
  // Files the folder lacks are made.
  const empty = fakeFolder('new', {});
  assert.equal((await save(empty, {})).saved, true);
  assert.deepEqual(empty.names(), ['6ENTER.TXT', '6NAMES.TXT', 'Q6PATCHFILE.TXT']);
});

test('a file not seen as it is now is named in one question; declined, nothing is written', async () => {
  const cases = [
    // what is on disk, what the page saw, the files named in the question, with why
    ['a file of another work (never opened here)', opened, {},
      [/^Q6PATCHFILE\.TXT .* it was not opened here/,
       /^6enter\.txt \(7 bytes, last changed .+\) holds something; it was not opened here for this work\.$/,
       /^6NAMES\.TXT .* it was not opened here for this work\.$/]],
    ['a script written there meanwhile', opened, { '6enter.txt': opened['6enter.txt'], '6NAMES.TXT': opened['6NAMES.TXT'] },
      [/^Q6PATCHFILE\.TXT \(16 bytes, .+\) holds something; it was not opened here for this work\.$/]],
    ['a list changed by another program', { ...opened, '6NAMES.TXT': 'Changed\r\n' }, opened,
      [/^6NAMES\.TXT \(9 bytes, .+\) holds something; it changed since it was opened or saved here\.$/]],
  ];
  for (const [what, onDisk, seen, named] of cases) {
    const folder = fakeFolder('mod', onDisk);
    const { saved, written, lines, questions } = await save(folder, seen, false);
    assert.equal(questions.length, 1, what);
    const [head, list, tail] = questions[0].split('\n\n');
    assert.match(head, /^Saving into the folder mod would replace (a file|\d files) you have not seen here as they are now:$/, what);
    const items = list.split('\n');
    assert.equal(items.length, named.length, what);
    named.forEach((pattern, i) => assert.match(items[i], pattern, what));
    assert.match(tail, /^Replace (it|them) with the page's work\? \(Cancel writes nothing\.\)$/, what);
    assert.equal(saved, false, what);
    assert.deepEqual(written, [], what);
    assert.match(lines[0], /^Nothing was saved: Q6PATCHFILE\.TXT, 6enter\.txt and 6NAMES\.TXT in the folder mod are as they were\./, what);
    assert.deepEqual(folder.writes, [], what);
    for (const [name, text] of Object.entries(onDisk)) assert.equal(folder.text(name), text, what);
    // Said yes to, all three are written.
    const yes = await save(fakeFolder('mod', onDisk), seen, true);
    assert.equal(yes.saved, true, what);
  }
});

test('a script with lines the programs do not write is replaced only when the question says how many are lost', async () => {
  const folder = fakeFolder('mod', opened);
  const holds = (name) => (name === 'Q6PATCHFILE.TXT' ? { what: 'a patch script with other patches', lost: 7 } : { what: 'a list' });
  // Seen as it is, the script is asked about all the same.
  const { questions, saved } = await save(folder, opened, false, page, holds);
  assert.equal(saved, false);
  assert.equal(questions.length, 1);
  assert.match(questions[0], /\n\nQ6PATCHFILE\.TXT \(16 bytes, .+\) holds a patch script with other patches; 7 lines of it would be lost\.\n\n/);
  assert.match(questions[0], /Replace it with the page's work, losing 7 lines\? \(Cancel writes nothing\.\)$/);
  assert.deepEqual(folder.writes, []);
  // A script that already holds what the page writes loses nothing: no question.
  const same = fakeFolder('mod', { ...opened, 'Q6PATCHFILE.TXT': '%ext new\r\n%end\r\n' });
  assert.deepEqual((await save(same, { ...opened, 'Q6PATCHFILE.TXT': '%ext new\r\n%end\r\n' }, false, page, holds)).questions, []);
});

test('the modder\'s script with the texts written into it loses no line: saved as seen, changed on disk asked', async () => {
  const holds = (name) => (name === 'Q6PATCHFILE.TXT' ? { what: 'a patch script with other patches', lost: 7 } : { what: 'a list' });
  const inPlace = [{ ...page[0], keptLines: 5 }, ...page.slice(1)];
  const folder = fakeFolder('mod', opened);
  const { questions, saved, lines, written } = await save(folder, opened, false, inPlace, holds);
  assert.deepEqual(questions, []);
  assert.equal(saved, true);
  assert.deepEqual(written, ['Q6PATCHFILE.TXT', '6ENTER.TXT', '6NAMES.TXT']);
  assert.deepEqual(lines, ['Saved Q6PATCHFILE.TXT, 6enter.txt, 6NAMES.TXT into the folder mod: the level texts written ' +
                           'into Q6PATCHFILE.TXT in place, and 5 other lines of it kept byte for byte.']);
  assert.equal(folder.text('Q6PATCHFILE.TXT'), '%ext new\r\n%end\r\n');
  // Changed on disk since it was read, it is asked about, for that alone; declined, nothing is written.
  const changed = fakeFolder('mod', { ...opened, 'Q6PATCHFILE.TXT': '%ext old\r\n# edited elsewhere\r\n%end\r\n' });
  const asked = await save(changed, opened, false, inPlace, holds);
  assert.equal(asked.questions.length, 1);
  assert.match(asked.questions[0], /\n\nQ6PATCHFILE\.TXT \(\d+ bytes, .+\) holds a patch script with other patches; it changed since it was opened or saved here\.\n\nReplace it with the page's work\? /);
  assert.deepEqual(changed.writes, []);
});

test('a file that cannot be written leaves every file as it was, and the message says which, why and what to do', async () => {
  const cases = [
    // how it fails, the message, the files committed
    [(folder) => folder.failWrite('6NAMES.TXT', 'locked by another program'), 'write',
      /^Nothing was saved: 6NAMES\.TXT could not be written \(locked by another program\); it may be open in another program, or read-only\. No file in the folder mod was changed\. Close the program that holds it, then save again\.$/, []],
    [(folder) => folder.failWrite('6enter.txt', 'locked by another program', 'open'), 'open',
      /^Nothing was saved: 6enter\.txt could not be written \(locked by another program\)/, []],
    [(folder) => folder.vanish(), 'vanish',
      /^Nothing was saved: the folder mod could not be read \(mod was not found\)\. It may have been moved, renamed or removed\. Open it again with "Open a folder", or choose another with "Save into a folder", then save again\.$/, []],
  ];
  for (const [fail, what, message, committed] of cases) {
    const onDisk = { '6enter.txt': opened['6enter.txt'], '6NAMES.TXT': opened['6NAMES.TXT'] };
    const folder = fakeFolder('mod', onDisk);
    fail(folder);
    const { saved, written, lines } = await save(folder, onDisk);
    assert.equal(saved, false, what);
    assert.deepEqual(written, committed, what);
    assert.equal(lines.length, 1, what);
    assert.match(lines[0], message, what);
    assert.deepEqual(folder.writes, [], what);
    if (what !== 'vanish') {
      // The script, made empty for the save, goes again.
      assert.deepEqual(folder.names(), ['6NAMES.TXT', '6enter.txt'], what);
      for (const [name, text] of Object.entries(onDisk)) assert.equal(folder.text(name), text, what);
    }
  }
});

test('a commit that fails after others tells which files were saved and which were not', async () => {
  const folder = fakeFolder('mod', opened);
  const target = PageFiles.folderTarget(folder.handle, new Map(Object.entries(opened).map(([name, text]) => [name.toUpperCase(), bytesOf(text)])));
  // The second commit fails, as when the disk fills while the files are committed.
  let closes = 0;
  const handle = target.handle;
  target.handle = async (name) => {
    const file = await handle(name);
    return {
      ...file,
      createWritable: async () => {
        const stream = await file.createWritable();
        return { ...stream, close: async () => { if (++closes === 2) throw new DOMException('the disk is full', 'QuotaExceededError'); return stream.close(); } };
      },
    };
  };
  const outcome = await PageFiles.saveFiles(target, page, { ask: () => true, holds: () => ({ what: '' }), findName: fakeLvltext.findListName });
  assert.equal(outcome.saved, false);
  assert.deepEqual(outcome.written, ['Q6PATCHFILE.TXT']);
  assert.deepEqual(outcome.lines, [
    'Saved only Q6PATCHFILE.TXT.',
    '6enter.txt could not be written (the disk is full), so 6enter.txt and 6NAMES.TXT are as before in the folder mod.',
    'The files in the folder no longer agree with each other: save again once the folder can be written.',
  ]);
  assert.deepEqual(folder.writes, ['Q6PATCHFILE.TXT']);
  assert.equal(folder.text('6enter.txt'), opened['6enter.txt']);
});
