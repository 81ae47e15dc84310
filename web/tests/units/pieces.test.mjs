// Pieces of work kept in a Storage, without a browser: a piece is written and read back whole,
// a tab never writes over a newer revision from another tab, and a discarded piece comes back
// as it was.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { unit, FakeStorage, fakeLvltext, bytesOf, textOf, workOf } from './fakes.mjs';

const PageWork = unit('work');
const PagePieces = unit('pieces');

function keeperOn(local, session = new FakeStorage()) {
  return PagePieces.create({ local, session, readList: fakeLvltext.readList });
}

const rowsText = (work) => ['entries', 'names'].map((list) => work[list].rows.map((row) => (row === null ? null : textOf(row))));

test('a piece is read back as written, its file as opened with it, and the tab remembers it', () => {
  const local = new FakeStorage();
  const session = new FakeStorage();
  const keeper = keeperOn(local, session);
  const work = workOf(['Hello', null, 'Last'], ['Hall'], 5);
  work.levels = 5;
  const file = bytesOf('Hello\r\n\r\nLast\r\n');
  work.entries.original = { bytes: file, rows: fakeLvltext.readList(file).lines };
  // The modder's own script it is saved into, as read.
  work.script = { name: 'q6patchfile.txt', bytes: bytesOf('%ext VX6\r\n%version 1.4\r\n%end\r\n') };
  keeper.piece.unstored = true;
  assert.deepEqual(keeper.store(work), { forked: false });
  assert.equal(keeper.piece.unstored, false);

  const other = keeperOn(local, session);
  assert.equal(other.tabPiece(), keeper.piece.id);
  const { stored, work: read } = other.take(other.tabPiece(), 6);
  assert.equal(stored.revision, 1);
  assert.equal(read.episode, 5);
  assert.equal(read.levels, 5);
  assert.deepEqual(rowsText(read), [['Hello', null, 'Last'], ['Hall']]);
  assert.equal(textOf(read.entries.original.bytes), 'Hello\r\n\r\nLast\r\n');
  assert.equal(read.names.original, null);
  assert.equal(read.script.name, 'q6patchfile.txt');
  assert.equal(textOf(read.script.bytes), '%ext VX6\r\n%version 1.4\r\n%end\r\n');
  // A script no longer saved into (its opening undone) is no longer kept.
  other.piece.unstored = true;
  other.store({ ...read, script: null });
  assert.equal(other.read(keeper.piece.id).work.script, null);
  // Emptied, a piece is no longer kept.
  other.piece.unstored = true;
  other.store(PageWork.emptyWork(5));
  assert.deepEqual(other.readIndex(), {});
  assert.equal(other.read(keeper.piece.id), null);
});

test('a tab that changed a piece another tab wrote meanwhile keeps its work as a piece of its own', () => {
  const local = new FakeStorage();
  const first = keeperOn(local);
  first.piece.unstored = true;
  first.store(workOf(['one'], []));
  const id = first.piece.id;
  const second = keeperOn(local);
  second.take(id, 6);
  // The second tab writes first; the first tab's later write must not replace it.
  second.piece.unstored = true;
  second.store(workOf(['two'], []));
  first.piece.unstored = true;
  assert.deepEqual(first.store(workOf(['one, more'], [])), { forked: true });
  assert.notEqual(first.piece.id, id);
  assert.deepEqual(rowsText(first.read(id).work), [['two'], []]);
  assert.deepEqual(rowsText(first.read(first.piece.id).work), [['one, more'], []]);
  assert.deepEqual(second.keptIds(), [first.piece.id]);
  // A tab that did not change its piece takes the newer revision written elsewhere.
  second.piece.unstored = false;
  const third = keeperOn(local);
  third.take(id, 6);
  second.piece.unstored = true;
  second.store(workOf(['three'], []));
  assert.equal(third.newerElsewhere('lvltext.piece.other', '{}'), null);
  const newer = third.newerElsewhere(`lvltext.piece.${id}`, local.getItem(`lvltext.piece.${id}`));
  assert.deepEqual(rowsText(newer.work), [['three'], []]);
  assert.equal(third.piece.revision, newer.revision);
  assert.equal(third.newerElsewhere(`lvltext.piece.${id}`, local.getItem(`lvltext.piece.${id}`)), null);
});

test('a discarded piece is gone from storage and comes back whole when restored', () => {
  const local = new FakeStorage();
  const kept = keeperOn(local);
  const work = workOf(['kept'], ['name']);
  const file = bytesOf('kept\r\n');
  work.entries.original = { bytes: file, rows: fakeLvltext.readList(file).lines };
  work.script = { name: 'Q6PATCHFILE.TXT', bytes: bytesOf('%ext VX6\r\n# mine\r\n%end\r\n') };
  kept.piece.unstored = true;
  kept.store(work);
  const before = new Map(local.items);
  const other = keeperOn(local);
  assert.deepEqual(other.keptIds(), [kept.piece.id]);
  const dropped = other.drop(kept.piece.id);
  assert.deepEqual(other.keptIds(), []);
  assert.deepEqual([...local.items.keys()], ['lvltext.pieces']);
  dropped.restore();
  assert.deepEqual(local.items, before);
});

test('only the latest saved pieces stay kept', () => {
  const local = new FakeStorage();
  const ids = [];
  for (let i = 0; i < 22; i++) {
    const keeper = keeperOn(local);
    keeper.piece.unstored = true;
    keeper.piece.saved = true;
    keeper.piece.changedAt = 1000 + i;
    keeper.store(workOf([`piece ${i}`], []));
    ids.push(keeper.piece.id);
  }
  const index = keeperOn(local).readIndex();
  // The writer's own piece is never pruned; of the others, the newest 20 stay.
  assert.deepEqual(Object.keys(index).sort(), ids.slice(1).sort());
});

test('a full storage throws from store, and the work stays unstored to be written later', () => {
  const local = new FakeStorage();
  const keeper = keeperOn(local);
  local.full();
  keeper.piece.unstored = true;
  assert.throws(() => keeper.store(workOf(['a'], [])), /quota/);
  assert.equal(keeper.piece.unstored, true);
});

test('a list kept by the page before pieces were kept apart becomes a piece of its own', () => {
  const local = new FakeStorage();
  local.setItem('lvltext.work', JSON.stringify({ episode: 5, entries: ['4869'], names: [null, '4e'] }));
  const keeper = keeperOn(local);
  const id = keeper.adoptLegacy();
  assert.equal(local.getItem('lvltext.work'), null);
  assert.deepEqual(rowsText(keeper.read(id).work), [['Hi'], [null, 'N']]);
  assert.equal(keeper.read(id).work.episode, 5);
  assert.equal(keeper.adoptLegacy(), null);
});
