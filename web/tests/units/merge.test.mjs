// Two changes of one work joined, without a browser: rows each side changed are kept apart from
// the other's, and changes of the same rows or the same field are refused, never half made.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { unit } from './fakes.mjs';

const PageMerge = unit('merge');

// Rows are compared by identity, as the page's are: one object per row text here.
const rowsOf = new Map();
const row = (text) => {
  if (text === null) return null;
  if (!rowsOf.has(text)) rowsOf.set(text, new Uint8Array(Buffer.from(text, 'latin1')));
  return rowsOf.get(text);
};
const textOf = (bytes) => (bytes === null ? null : Buffer.from(bytes).toString('latin1'));

function workOf({ entries = [], names = [], episode = 6, levels }) {
  const rows = (texts) => texts.map(row);
  return {
    episode,
    levels: levels === undefined ? Math.max(entries.length, names.length) : levels,
    entries: { rows: rows(entries), original: null },
    names: { rows: rows(names), original: null },
  };
}

const shown = (work) => work && {
  episode: work.episode, levels: work.levels,
  entries: work.entries.rows.map(textOf), names: work.names.rows.map(textOf),
};

test('changes of different rows are both kept; changes of the same rows are refused', () => {
  const base = { entries: ['A', 'B', 'C', 'D'], names: ['a', 'b', 'c', 'd'] };
  const cases = [
    // what it shows, ours, theirs, the work both make (null: they cannot both be made)
    ['a level removed is given back beside rows typed after it',
     { entries: ['A2', 'B', 'C', 'D'], names: ['a', 'b', 'c', 'd2'] },
     { entries: ['A', 'C', 'D'], names: ['a', 'c', 'd'], levels: 3 },
     { entries: ['A2', 'C', 'D'], names: ['a', 'c', 'd2'], levels: 3 }],
    ['an insertion beside a row typed over goes before it',
     { entries: ['A', 'B2', 'C', 'D'] },
     { entries: ['A', null, 'B', 'C', 'D'], names: ['a', null, 'b', 'c', 'd'], levels: 5 },
     { entries: ['A', null, 'B2', 'C', 'D'], names: ['a', null, 'b', 'c', 'd'], levels: 5 }],
    ['two levels swapped and a row typed elsewhere',
     { entries: ['A', 'C', 'B', 'D'], names: ['a', 'c', 'b', 'd'] },
     { entries: ['A', 'B', 'C', 'D3'] },
     { entries: ['A', 'C', 'B', 'D3'], names: ['a', 'c', 'b', 'd'], levels: 4 }],
    ['the same row typed over on both sides', { entries: ['A', 'B1', 'C', 'D'] }, { entries: ['A', 'B2', 'C', 'D'] }, null],
    ['a row typed over that the other side removes', { entries: ['A', 'B1', 'C', 'D'] }, { entries: ['A', 'C', 'D'] }, null],
    ['two insertions at the same place', { entries: ['A', 'X', 'B', 'C', 'D'] }, { entries: ['A', 'Y', 'B', 'C', 'D'] }, null],
    ['the episode switched on one side', { episode: 5 }, { entries: ['A', 'B', 'C', 'D4'] },
     { episode: 5, entries: ['A', 'B', 'C', 'D4'] }],
    ['the episode switched on both sides, differently', { episode: 5 }, { episode: 7 }, null],
    // Levels past the lists' ends: one added on each side makes two.
    ['levels added on both sides', { levels: 5 }, { levels: 5, names: ['a', 'b', 'c', 'd2'] }, { levels: 6, names: ['a', 'b', 'c', 'd2'] }],
    ['a level moved that the other side typed in', { entries: ['A', 'C', 'B', 'D'] }, { entries: ['A', 'B2', 'C', 'D'] }, null],
    // A list ends with its last text: the empty lines held for a row taken away go with it.
    ['the last name taken away after the one before it was emptied',
     { names: ['a', 'b', null, 'd'] }, { names: ['a', 'b', 'c'], levels: 4 }, { names: ['a', 'b'], levels: 4 }],
  ];
  for (const [name, ours, theirs, wanted] of cases) {
    const merged = PageMerge.merge(workOf(base), workOf({ ...base, ...ours }), workOf({ ...base, ...theirs }));
    assert.deepEqual(shown(merged), wanted && shown(workOf({ ...base, ...wanted })), name);
  }
});

test('the rows kept apart are found wherever they are: blocks turn one list into the other', () => {
  // A fixed sequence of pseudo-random lists drawn from few rows, so that rows repeat and the
  // shortest way from one to the other is not the obvious one.
  let seed = 7;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const pool = ['p', 'q', 'r', 's', 't', null].map(row);
  for (let round = 0; round < 300; round++) {
    const from = Array.from({ length: random(12) }, () => pool[random(pool.length)]);
    const to = Array.from({ length: random(12) }, () => pool[random(pool.length)]);
    const blocks = PageMerge.blocks(from, to);
    const made = [];
    let at = 0;
    for (const block of blocks) {
      assert.ok(block.start >= at && block.end >= block.start, JSON.stringify(blocks));
      made.push(...from.slice(at, block.start), ...block.rows);
      at = block.end;
    }
    made.push(...from.slice(at));
    assert.deepEqual(made.map(textOf), to.map(textOf), `round ${round}`);
    // Never more rows taken away and put in than replacing the part between the common ends.
    const replaced = blocks.reduce((sum, block) => sum + block.end - block.start + block.rows.length, 0);
    assert.ok(replaced <= from.length + to.length, `round ${round}`);
  }
});

test('a list changed far past a few rows is one block, and still joins with changes elsewhere', () => {
  const many = Array.from({ length: 600 }, (_, i) => `row ${i}`);
  const base = { entries: [...many, 'last'], names: ['a'] };
  const replaced = { entries: [...many.map((text) => `${text}!`), 'last'] };
  assert.equal(PageMerge.blocks(workOf(base).entries.rows, workOf({ ...base, ...replaced }).entries.rows).length, 1);
  const merged = PageMerge.merge(workOf(base), workOf({ ...base, ...replaced }), workOf({ ...base, names: ['a2'] }));
  assert.deepEqual(shown(merged), shown(workOf({ ...base, ...replaced, names: ['a2'] })));
});

const PageWork = unit('work');

/// Makes the work `target` (texts of rows per list, and any other field), as the page does: the
/// change it made.
function change(work, target) {
  const wanted = { ...target };
  for (const list of ['entries', 'names']) if (target[list]) wanted[list] = { rows: target[list].map(row) };
  const made = PageWork.changeTo(work, wanted);
  PageWork.apply(work, made);
  return made;
}

test('a change taken back alone leaves the later ones, unless they changed what it changed', () => {
  const base = { entries: ['A', 'B', 'C', 'D'], names: ['a', 'b', 'c', 'd'] };
  // A level removed, then two fields typed in: taking back the removal alone keeps the typing.
  let work = workOf(base);
  const removal = change(work, { entries: ['A', 'C', 'D'], names: ['a', 'c', 'd'], levels: 3 });
  const later = [change(work, { names: ['a1', 'c', 'd'] }), change(work, { entries: ['A', 'C', 'D1'] })];
  const back = PageMerge.takeBackAlone(work, removal, later);
  PageWork.apply(work, back);
  assert.deepEqual(shown(work), shown(workOf({ entries: ['A', 'B', 'C', 'D1'], names: ['a1', 'b', 'c', 'd'] })));
  // Undone in turn from there, the history still gives back each step before it.
  PageWork.apply(work, PageWork.invert(back));
  for (const made of [...later].reverse()) PageWork.apply(work, PageWork.invert(made));
  PageWork.apply(work, PageWork.invert(removal));
  assert.deepEqual(shown(work), shown(workOf(base)));

  // A level inserted and then typed in: the typing needs the level.
  work = workOf(base);
  const insertion = change(work, { entries: ['A', 'B', null, 'C', 'D'], names: ['a', 'b', null, 'c', 'd'], levels: 5 });
  const typed = change(work, { entries: ['A', 'B', 'new', 'C', 'D'] });
  assert.equal(PageMerge.takeBackAlone(work, insertion, [typed]), null);
});

test('the script a work is saved into goes and comes with the change that set it, and stays through others taken back', () => {
  const script = { name: 'Q6PATCHFILE.TXT', bytes: new Uint8Array([0x25]) };
  const work = workOf({ entries: ['A'], names: ['a'] });
  work.script = null;
  const opened = change(work, { entries: ['B'], script });
  const typed = change(work, { names: ['b'] });
  // The typing taken back alone keeps the script; the opening taken back alone takes it away.
  const afterTyping = PageMerge.copyOf(work);
  PageWork.apply(afterTyping, PageMerge.takeBackAlone(afterTyping, typed, []));
  assert.equal(afterTyping.script, script);
  const back = PageMerge.takeBackAlone(work, opened, [typed]);
  PageWork.apply(work, back);
  assert.equal(work.script, null);
  assert.deepEqual(shown(work), shown(workOf({ entries: ['A'], names: ['b'] })));
  PageWork.apply(work, PageWork.invert(back));
  assert.equal(work.script, script);
});

test('changes carried over another hand\'s change are kept down to the first that touched the same rows', () => {
  const base = { entries: ['A', 'B', 'C', 'D'], names: ['a', 'b', 'c', 'd'] };
  // Here level 1's name was typed in, then level 4's entry text.
  const here = { entries: ['A', 'B', 'C', 'D1'], names: ['a1', 'b', 'c', 'd'] };
  const cases = [
    // the work as the other hand left it, how many changes here are carried, the work once they
    // are undone there
    [{ names: ['a1', 'b2', 'c', 'd'] }, 2, { names: ['a', 'b2', 'c', 'd'] }],
    [{ entries: ['A', 'B', 'C', 'D1', 'E'], levels: 5 }, 2, { entries: ['A', 'B', 'C', 'D', 'E'], levels: 5 }],
    // The older change typed in level 1's name, which the other hand typed in too.
    [{ names: ['a9', 'b', 'c', 'd'] }, 1, { entries: ['A', 'B', 'C', 'D'], names: ['a9', 'b', 'c', 'd'] }],
    // The newer one typed in level 4's entry text, which the other hand typed in too.
    [{ entries: ['A', 'B', 'C', 'D9'] }, 0, { entries: ['A', 'B', 'C', 'D9'], names: ['a1', 'b', 'c', 'd'] }],
  ];
  for (const [elsewhere, count, undoneThere] of cases) {
    const work = workOf(base);
    const changes = [change(work, { names: here.names }), change(work, { entries: here.entries })];
    // As read from storage: every row a new one.
    const incoming = workOf({ ...here, ...elsewhere });
    for (const list of ['entries', 'names']) incoming[list].rows = incoming[list].rows.map((bytes) => bytes && new Uint8Array(bytes));
    const carried = PageMerge.carryOver(work, incoming, changes);
    assert.equal(carried.length, count, JSON.stringify(elsewhere));
    const undone = PageMerge.copyOf(incoming);
    for (const made of [...carried].reverse()) PageWork.apply(undone, PageWork.invert(made));
    assert.deepEqual(shown(undone), shown(workOf({ ...base, ...undoneThere })), JSON.stringify(elsewhere));
  }
});
