// The modder's files, without a browser: what a set of files is taken for, and lists read or
// refused with a message that says why.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { unit, fakeLvltext, fakeFile, fakeFolder, textOf } from './fakes.mjs';

const PageFiles = unit('files');
const files = PageFiles.create(fakeLvltext);

test('files are taken for the lists of one episode, else for a script, the rest left alone', () => {
  const cases = [
    // names, episode, lists (entries, names), script, scripts left alone, others
    [['6enter.txt', '6NAMES.TXT', 'notes.txt'], 6, ['6enter.txt', '6NAMES.TXT'], null, [], ['notes.txt']],
    [['5NAMES.TXT', '6ENTER.TXT'], 6, ['6ENTER.TXT', undefined], null, [], ['5NAMES.TXT']],
    [['5ENTER.TXT', 'Q5PATCHFILE.TXT'], 5, ['5ENTER.TXT', undefined], null, ['Q5PATCHFILE.TXT'], []],
    [['q6patchfile.txt', 'Q5PATCHFILE.TXT'], 6, [undefined, undefined], 'q6patchfile.txt', [], ['Q5PATCHFILE.TXT']],
    [['readme.txt'], 0, [undefined, undefined], null, [], ['readme.txt']],
  ];
  for (const [names, episode, lists, script, scripts, others] of cases) {
    const sorted = files.sortFiles(names.map((name) => fakeFile(name, '')));
    const nameOf = (file) => (file ? file.name : file);
    assert.deepEqual({
      episode: sorted.episode, lists: [nameOf(sorted.lists.entries), nameOf(sorted.lists.names)],
      script: sorted.script ? sorted.script.name : null, scripts: sorted.scripts.map(nameOf), others: sorted.others.map(nameOf),
    }, { episode, lists, script, scripts, others }, names.join(' '));
  }
});

test('a list is read as its rows and kept as opened; a file that is no list is refused, saying why', async () => {
  const cases = [
    // text of 6ENTER.TXT, rows read, or the message of its refusal
    ['Hello\r\nWorld\r\n', ['Hello', 'World'], null],
    ['\x89PNG\r\n\x1a\n', null, /6ENTER\.TXT: it looks like a PNG image, not a text list\. Not opened\./],
    [`a\r\n${'\0'.repeat(40)}`, null, /looks like a binary file/],
    ['BM is how this text begins\r\n', ['BM is how this text begins'], null],
    ['x\n'.repeat(1001), null, /holds 1001 lines, one per level: far more than a game has levels/],
    ['x'.repeat(1024 * 1024 + 1), null, /6ENTER\.TXT is 1\.0 MB, far more than a list of level texts: not opened/],
  ];
  for (const [text, rows, refusal] of cases) {
    const { loaded, messages, failed } = await files.readLists({ entries: fakeFile('6ENTER.TXT', text) }, 6);
    assert.equal(failed, refusal !== null, text.slice(0, 20));
    if (refusal) {
      assert.match(messages[0], refusal);
      assert.deepEqual(loaded, {});
    } else {
      assert.deepEqual(loaded.entries.rows.map(textOf), rows);
      assert.equal(textOf(loaded.entries.original.bytes), text);
      assert.deepEqual(messages, [`Opened 6ENTER.TXT as 6ENTER.TXT: ${rows.length} line${rows.length === 1 ? '' : 's'}.`]);
    }
  }
});

test('a folder is read as its files, with each one\'s size and time', async () => {
  const folder = fakeFolder('mod', { '6ENTER.TXT': 'a\r\n', 'notes.txt': 'hello' });
  const { files: found, seen } = await PageFiles.readFolder(folder.handle);
  assert.deepEqual(found.map((file) => file.name), ['6ENTER.TXT', 'notes.txt']);
  assert.deepEqual(seen.get('notes.txt'), { size: 5, lastModified: 1001 });
});
