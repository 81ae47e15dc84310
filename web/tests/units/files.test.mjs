// The modder's files, without a browser: what a set of files is taken for, lists read or
// refused with a message that says why, and where a script's warnings stand.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { unit, fakeLvltext, fakeFile, fakeFolder, textOf } from './fakes.mjs';

const { scriptNotes } = unit('work');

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
  const wide = (text, encoding) => Buffer.from(text, encoding).toString('latin1');
  const utf16 = /6ENTER\.TXT: it is saved as UTF-16 \(little-endian\) \(what Notepad calls "Unicode"\), two or four bytes to a character, and lvltext6 and lvltext5 read a list one byte to a character: the game would show at most the first character of each text\. Save it in your editor as ANSI or UTF-8, then open it again\. Not opened\./;
  const cases = [
    // text of 6ENTER.TXT, rows read, or the message of its refusal
    ['Hello\r\nWorld\r\n', ['Hello', 'World'], null],
    ['\x89PNG\r\n\x1a\n', null, /6ENTER\.TXT: it looks like a PNG image, not a text list\. Not opened\./],
    ['BM is how this text begins\r\n', ['BM is how this text begins'], null],
    // NUL bytes are the programs' to read: kept inside a line, padding at the end
    [`a\r\n${'\0'.repeat(40)}`, ['a'], null],
    ['a\0b\r\nc\0\0\0d\r\n', ['a\0b', 'c\0\0\0d'], null],
    // wide characters, by their byte order mark or by the NUL bytes of ASCII text in them
    [`\xff\xfe${wide('Hi\r\n', 'utf16le')}`, null, utf16],
    [wide('Hello\r\nWorld\r\n'.repeat(20), 'utf16le'), null, utf16],
    [wide('Hi', 'utf16le'), null, utf16],
    [`\xfe\xff${wide('Hi\r\n', 'utf16le').replace(/(.)(.)/gs, '$2$1')}`, null, /it is saved as UTF-16 \(big-endian\)/],
    [wide('Hello\r\n', 'utf16le').replace(/(.)(.)/gs, '$2$1'), null, /it is saved as UTF-16 \(big-endian\)/],
    [`\xff\xfe\0\0${'H\0\0\0i\0\0\0'}`, null, /it is saved as UTF-32 \(little-endian\), two or four bytes/],
    ['\0\0\0H\0\0\0i\0\0\0\r\0\0\0\n', null, /it is saved as UTF-32 \(big-endian\)/],
    // the page opens up to 10,000 lines, whatever their bytes, in a file up to 16 MB
    ['x\n'.repeat(10000), Array(10000).fill('x'), null],
    ['x\n'.repeat(10001), null, /6ENTER\.TXT holds 10,001 lines, one per level: the page opens lists of up to 10,000 lines\. Not opened\./],
    ['x'.repeat(2 * 1024 * 1024), ['x'.repeat(2 * 1024 * 1024)], null],
    ['x'.repeat(16 * 1024 * 1024 + 1), null, /6ENTER\.TXT is 16\.0 MB, more than the 16\.0 MB a list may have here: not opened/],
  ];
  for (const [text, rows, refusal] of cases) {
    const what = JSON.stringify(text.slice(0, 20));
    const { loaded, messages, failed } = await files.readLists({ entries: fakeFile('6ENTER.TXT', text) }, 6);
    assert.equal(failed, refusal !== null, what);
    if (refusal) {
      assert.match(messages[0], refusal, what);
      assert.deepEqual(loaded, {});
    } else {
      assert.deepEqual(loaded.entries.rows.map(textOf), rows, what);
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

test('each warning on a script\'s own lines stands beside every level its line concerns, else with the opening message', async () => {
  const level = (text) => ({ hex: Buffer.from(text, 'latin1').toString('hex'), text, scriptLine: 9 });
  const warning = (line, what, toDo, levels) => ({ line, column: 3, what, toDo, levels });
  // What the compiled code gives for a script whose line 5 writes level 2's entry text and
  // level 1's name, whose line 2 concerns no level, and past whose warnings more were counted.
  const read = {
    readable: true, ended: true, problems: [], notes: [],
    entries: [level('Hello'), level('Good luck')], names: [level('luck')],
    warnings: [
      warning(2, 'a TAB inside "%version<09>1.4"', 'Put a space in place of the TAB.', []),
      warning(5, 'a # inside a quoted piece', 'Write the # as $23 outside the quotes.',
        [{ list: 'entries', level: 2 }, { list: 'names', level: 1 }]),
      { line: 0, column: 0, what: 'and 3 more warnings of the script\'s lines, not told one by one', toDo: '', levels: [] },
    ],
  };
  const files = PageFiles.create({ ...fakeLvltext, readScript: () => JSON.stringify(read) });
  const { target, told, warnings } = await files.readScript(fakeFile('mod.txt', '%ext VX6\r\n%end\r\n'), 6);
  const beside = (list, index) => scriptNotes.get(target[list].rows[index]) || [];
  const hash = 'mod.txt line 5, column 3: a # inside a quoted piece. Write the # as $23 outside the quotes.';
  assert.deepEqual([beside('entries', 0), beside('entries', 1), beside('names', 0)], [[], [hash], [hash]]);
  assert.deepEqual(told, ['mod.txt line 2, column 3: a TAB inside "%version<09>1.4". Put a space in place of the TAB.',
                          'mod.txt: and 3 more warnings of the script\'s lines, not told one by one.']);
  assert.equal(warnings, 3);
});
