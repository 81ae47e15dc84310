// The work and its history, without a browser: a change and its inverse give the work back
// exactly, and the history groups typing, forgets what was undone once a new change comes, and
// hands entries back and forth.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { unit, bytesOf, textOf, workOf } from './fakes.mjs';

const PageWork = unit('work');
const PageHistory = unit('history');

const rowsText = (rows) => rows.map((row) => (row === null ? null : textOf(row)));

test('a change to any target, then its inverse, gives the work back exactly', () => {
  const cases = [
    // entries, names, target (as text rows), rows after (entries, names), levels after
    [['a', 'b', 'c'], ['x'], { entries: ['a', 'B', 'c'] }, [['a', 'B', 'c'], ['x']], 3],
    [['a', 'b'], ['x'], { entries: ['a', null, 'b'] }, [['a', null, 'b'], ['x']], 3],
    // Empty lines held only to reach a later line go with it.
    [['a', 'b'], [], { entries: ['a', null, null] }, [['a'], []], 2],
    [['a'], ['x', 'y'], { names: [], levels: 0 }, [['a'], []], 1],
    [['a'], [], { episode: 5, levels: 4 }, [['a'], []], 4],
  ];
  for (const [entries, names, target, after, levels] of cases) {
    const work = workOf(entries, names);
    const before = JSON.stringify(work, (key, value) => (value instanceof Uint8Array ? textOf(value) : value));
    const wanted = { ...target };
    for (const list of ['entries', 'names']) {
      if (target[list]) wanted[list] = { rows: target[list].map((row) => (row === null ? null : bytesOf(row))) };
    }
    const change = PageWork.changeTo(work, wanted);
    PageWork.apply(work, change);
    assert.deepEqual([rowsText(work.entries.rows), rowsText(work.names.rows)], after, JSON.stringify(target));
    assert.equal(PageWork.levelCount(work), levels);
    if (target.episode) assert.equal(work.episode, target.episode);
    PageWork.apply(work, PageWork.invert(change));
    assert.equal(JSON.stringify(work, (key, value) => (value instanceof Uint8Array ? textOf(value) : value)), before);
  }
  const work = workOf(['a'], ['x']);
  assert.ok(PageWork.isNoChange(PageWork.changeTo(work, { entries: { rows: work.entries.rows } })));
});

test('typing in one field is one entry until a pause or another field', () => {
  const history = PageHistory.create();
  const typing = (field, time) => ({ label: `typing in ${field}`, typing: field, time,
                                     change: { splices: [{ list: 'entries', at: 0, removed: [], inserted: [] }], fields: [] } });
  history.record(typing('entries-1', 0));
  history.record(typing('entries-1', PageHistory.typingPause - 1));
  history.record(typing('names-1', PageHistory.typingPause));
  history.record(typing('names-1', 3 * PageHistory.typingPause));
  const labels = [];
  for (let entry; (entry = history.take(false));) labels.push([entry.label, entry.change.splices.length]);
  assert.deepEqual(labels, [['typing in names-1', 1], ['typing in names-1', 1], ['typing in entries-1', 2]]);
});

test('a new change after an undo empties what could be redone', () => {
  const history = PageHistory.create();
  const entry = (label) => ({ label, time: 0, change: { splices: [], fields: [] } });
  history.record(entry('first'));
  history.record(entry('second'));
  assert.equal(history.take(false).label, 'second');
  assert.equal(history.next().label, 'second');
  history.record(entry('third'));
  assert.equal(history.next(), undefined);
  assert.equal(history.take(true), null);
  assert.deepEqual([history.take(false).label, history.take(false).label, history.take(false)], ['third', 'first', null]);
});

test('typing after an undo starts an entry of its own', () => {
  const history = PageHistory.create();
  const typing = (time) => ({ label: 'typing', typing: 'entries-1', time, change: { splices: [], fields: [] } });
  history.record(typing(0));
  history.record(typing(10));
  history.take(false);
  history.take(true);
  history.seal();
  history.record(typing(20));
  assert.equal(history.take(false).time, 20);
  assert.equal(history.take(false).time, -Infinity);
});
