// Pieces of work across tabs and a full storage, without a browser: a tab knows which pieces
// other open tabs work on and hears when they let them go, a discarded piece given back never
// replaces newer work kept in its place, a tab whose writes failed stays on its piece and catches
// up, and an empty tab keeps its episode.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { unit, FakeStorage, fakeLvltext, workOf, textOf } from './fakes.mjs';

const PageWork = unit('work');
const PagePieces = unit('pieces');

const keeperOn = (local, session = new FakeStorage()) => PagePieces.create({ local, session, readList: fakeLvltext.readList });

const entriesOf = (keeper, id) => keeper.read(id).work.entries.rows.map(textOf);

/// Writes `work` as the keeper's piece, as the page does after a change.
function write(keeper, work) {
  keeper.piece.unstored = true;
  return keeper.store(work);
}

/// The browser's locks, as one origin's tabs share them: exclusive, granted in turn, let go when
/// the callback's promise settles.
class FakeLocks {
  constructor() {
    this.held = new Map();
  }

  request(name, callback) {
    return new Promise((resolve) => {
      const grant = () => {
        this.held.set(name, []);
        Promise.resolve(callback({ name })).then((value) => {
          const waiting = this.held.get(name);
          this.held.delete(name);
          if (waiting.length > 0) waiting.shift()();
          resolve(value);
        });
      };
      if (this.held.has(name)) this.held.get(name).push(grant);
      else grant();
    });
  }

  async query() {
    return { held: [...this.held.keys()].map((name) => ({ name })), pending: [] };
  }
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

test('a tab knows the pieces other tabs work on, and hears when one lets its piece go', async () => {
  const locks = new FakeLocks();
  let piece = { a: 'first', b: 'second' };
  const heard = { a: 0, b: 0 };
  const tab = (name) => PagePieces.connectTabs(null, () => piece[name], () => {}, locks, () => { heard[name]++; });
  const a = tab('a');
  const b = tab('b');
  a.announce();
  b.announce();
  assert.deepEqual([...await a.openElsewhere()], ['second']);
  assert.deepEqual([...await b.openElsewhere()], ['first']);
  // A moves on to another piece: B hears of it, and A's first piece is free.
  piece.a = 'third';
  a.announce();
  await settle();
  assert.equal(heard.b, 1);
  assert.deepEqual([...await b.openElsewhere()], ['third']);
  // Where the browser has no locks, nothing is known of other tabs, and nothing fails.
  assert.deepEqual([...await PagePieces.connectTabs(null, () => 'x', () => {}, null).openElsewhere()], []);
});

test('a discarded piece given back never replaces the work kept in its place since', () => {
  const local = new FakeStorage();
  const owner = keeperOn(local);
  write(owner, workOf(['old'], []));
  const id = owner.piece.id;
  const other = keeperOn(local);
  const dropped = other.drop(id);
  // The tab that works on it writes it again, newer.
  write(owner, workOf(['newer'], []));
  assert.equal(owner.piece.id, id);
  const keptAs = dropped.restore();
  assert.notEqual(keptAs, id);
  assert.deepEqual(entriesOf(other, id), ['newer']);
  assert.deepEqual(entriesOf(other, keptAs), ['old']);
  // Dropped again, it goes from where it came back, not from the newer work's place.
  dropped.remove();
  assert.equal(other.read(keptAs), null);
  assert.deepEqual(entriesOf(other, id), ['newer']);
  // With nothing kept in its place, it comes back where it was.
  const again = other.drop(id);
  assert.equal(again.restore(), id);
});

test('a tab whose write to a full storage failed stays on its piece, and the next write catches up', () => {
  const local = new FakeStorage();
  const keeper = keeperOn(local);
  write(keeper, workOf(['one'], []));
  const id = keeper.piece.id;
  local.full();
  assert.throws(() => write(keeper, workOf(['one', 'two'], [])), /quota/);
  assert.equal(keeper.piece.id, id);
  assert.equal(keeper.piece.unstored, true);
  // A second failure changes nothing either.
  assert.throws(() => write(keeper, workOf(['one', 'two', 'three'], [])), /quota/);
  local.refuse = false;
  assert.deepEqual(write(keeper, workOf(['one', 'two', 'three'], [])), { forked: false });
  assert.equal(keeper.piece.id, id);
  assert.deepEqual(entriesOf(keeper, id), ['one', 'two', 'three']);
  assert.deepEqual(Object.keys(keeper.readIndex()), [id]);
  assert.equal(keeper.readIndex()[id].revision, 2);
});

test('an empty tab keeps the episode chosen for it across a reload, and a new tab starts on 6', () => {
  const local = new FakeStorage();
  const session = new FakeStorage();
  const keeper = keeperOn(local, session);
  assert.equal(keeper.tabEpisode(), 6);
  write(keeper, PageWork.emptyWork(5));
  assert.deepEqual(keeper.readIndex(), {});
  assert.equal(keeperOn(local, session).tabEpisode(), 5);
  assert.equal(keeperOn(local).tabEpisode(), 6);
});
