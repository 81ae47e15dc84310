'use strict';
// Two changes of one work made from the same base, joined: the work as both leave it, or null
// when they touch the same rows or the same field, so that neither can be kept without the
// other. Taking back one change among later ones is joining its inverse with them; a tab that
// follows another's change joins each of its own changes with it. Rows are compared by their
// bytes (an empty line held only to reach a later one is no text): the other tab's rows are read
// from storage.

const PageMerge = (() => {
  const { listKinds, apply, invert, changeTo } = typeof PageWork === 'undefined' ? require('./work.js') : PageWork;
  // Past this many rows changed in one list, the changes of that list are taken as one block: a
  // list opened over another changes every row, and needs no finer look.
  const mostEdits = 256;

  const sameRow = (a, b) => a === b ||
    (a !== null && b !== null && a.length === b.length && a.every((byte, i) => byte === b[i]));

  /// A work value whose lists can be changed without changing `work`'s.
  function copyOf(work) {
    const copy = { ...work };
    for (const list of listKinds) copy[list] = { ...work[list], rows: work[list].rows.slice() };
    return copy;
  }

  /// The blocks of `from` that `to` replaces ({ start, end, rows }, in order), as few as the
  /// rows that stay allow: the shortest edit script between the two (Myers).
  function blocks(from, to) {
    let head = 0;
    while (head < from.length && head < to.length && sameRow(from[head], to[head])) head++;
    let tail = 0;
    while (tail < from.length - head && tail < to.length - head &&
           sameRow(from[from.length - 1 - tail], to[to.length - 1 - tail])) tail++;
    const a = from.slice(head, from.length - tail);
    const b = to.slice(head, to.length - tail);
    if (a.length === 0 && b.length === 0) return [];
    const whole = [{ start: head, end: head + a.length, rows: b }];
    const n = a.length;
    const m = b.length;
    const limit = Math.min(n + m, mostEdits);
    // v[k]: the furthest x reached on diagonal k (x - y = k); one copy of v per edit count.
    const offset = limit + 1;
    let v = new Int32Array(2 * offset + 1);
    const trace = [];
    let found = -1;
    for (let d = 0; d <= limit && found < 0; d++) {
      trace.push(v.slice());
      for (let k = -d; k <= d; k += 2) {
        let x = k === -d || (k !== d && v[offset + k - 1] < v[offset + k + 1])
          ? v[offset + k + 1] : v[offset + k - 1] + 1;
        let y = x - k;
        while (x < n && y < m && sameRow(a[x], b[y])) {
          x++;
          y++;
        }
        v[offset + k] = x;
        if (x >= n && y >= m) {
          found = d;
          break;
        }
      }
    }
    if (found < 0) return whole;
    // Back along the path: each step off a diagonal is a row dropped or taken in.
    const kept = [];
    let x = n;
    let y = m;
    for (let d = found; d > 0; d--) {
      v = trace[d];
      const k = x - y;
      const down = k === -d || (k !== d && v[offset + k - 1] < v[offset + k + 1]);
      const previousK = down ? k + 1 : k - 1;
      const previousX = v[offset + previousK];
      const previousY = previousX - previousK;
      while (x > previousX && y > previousY) {
        x--;
        y--;
        kept.push([x, y]);
      }
      x = previousX;
      y = previousY;
    }
    while (x > 0 && y > 0) {
      x--;
      y--;
      kept.push([x, y]);
    }
    kept.reverse();
    // The rows between two rows kept make a block.
    const result = [];
    let atA = 0;
    let atB = 0;
    for (const [keptA, keptB] of [...kept, [n, m]]) {
      if (keptA > atA || keptB > atB) {
        result.push({ start: head + atA, end: head + keptA, rows: b.slice(atB, keptB) });
      }
      atA = keptA + 1;
      atB = keptB + 1;
    }
    return result;
  }

  /// True when blocks `p` and `q` of one base cannot both be made: they replace rows in common,
  /// or insert at the same place, or one inserts inside the other.
  function clash(p, q) {
    const pInserts = p.start === p.end;
    const qInserts = q.start === q.end;
    if (pInserts && qInserts) return p.start === q.start;
    if (pInserts) return q.start < p.start && p.start < q.end;
    if (qInserts) return p.start < q.start && q.start < p.end;
    return p.start < q.end && q.start < p.end;
  }

  /// The rows of `base` changed as both `ours` and `theirs` change them, or null.
  function mergeRows(base, ours, theirs) {
    const mine = blocks(base, ours);
    const other = blocks(base, theirs);
    for (const p of mine) for (const q of other) if (clash(p, q)) return null;
    // An insertion goes before a block that starts where it is.
    const all = [...mine, ...other].sort((p, q) => p.start - q.start || (p.end - p.start) - (q.end - q.start));
    const rows = [];
    let at = 0;
    for (const block of all) {
      for (let i = at; i < block.start; i++) rows.push(base[i]);
      rows.push(...block.rows);
      at = block.end;
    }
    for (let i = at; i < base.length; i++) rows.push(base[i]);
    // A list ends with its last line of text.
    while (rows.length > 0 && rows[rows.length - 1] === null) rows.pop();
    return rows;
  }

  /// One field changed by either side, or by both to the same value; undefined when both
  /// changed it differently.
  function mergeField(base, ours, theirs) {
    if (ours === base) return theirs;
    if (theirs === base || theirs === ours) return ours;
    return undefined;
  }

  /// The work `base` as both `ours` and `theirs` change it, or null when they change the same
  /// rows or the same field. Levels shown past the lists' ends are counted: those each side
  /// added or took away are added or taken away.
  function merge(base, ours, theirs) {
    const merged = copyOf(base);
    for (const list of listKinds) {
      const rows = mergeRows(base[list].rows, ours[list].rows, theirs[list].rows);
      if (rows === null) return null;
      merged[list].rows = rows;
      const original = mergeField(base[list].original, ours[list].original, theirs[list].original);
      if (original === undefined) return null;
      merged[list].original = original;
    }
    const episode = mergeField(base.episode, ours.episode, theirs.episode);
    if (episode === undefined) return null;
    merged.episode = episode;
    const script = mergeField(base.script || null, ours.script || null, theirs.script || null);
    if (script === undefined) return null;
    merged.script = script;
    merged.levels = Math.max(0, ours.levels + theirs.levels - base.levels,
                             merged.entries.rows.length, merged.names.rows.length);
    return merged;
  }

  /// The work before `changes` (oldest first) were made to `work`.
  function before(work, changes) {
    const earlier = copyOf(work);
    for (let i = changes.length - 1; i >= 0; i--) apply(earlier, invert(changes[i]));
    return earlier;
  }

  /// The change that takes `change` back from `work` and leaves the `later` changes (oldest
  /// first) made after it as they are; null when one of them changed what it changed.
  function takeBackAlone(work, change, later) {
    const after = before(work, later);
    const merged = merge(after, work, before(after, [change]));
    return merged && changeTo(work, merged);
  }

  /// The newest of `changes` (oldest first, the last made to `work`) as changes of `incoming`,
  /// which another hand made of `work`: each takes back on `incoming` what it did and no more.
  /// Only the newest ones are carried, down to the first that the other hand also changed; the
  /// result holds those, oldest first.
  function carryOver(work, incoming, changes) {
    const carried = [];
    let after = work;
    let afterThere = incoming;
    for (let i = changes.length - 1; i >= 0; i--) {
      const earlier = before(after, [changes[i]]);
      const earlierThere = merge(after, afterThere, earlier);
      if (!earlierThere) break;
      carried.unshift(changeTo(earlierThere, afterThere));
      after = earlier;
      afterThere = earlierThere;
    }
    return carried;
  }

  return { copyOf, blocks, merge, takeBackAlone, carryOver };
})();

if (typeof module === 'object' && module.exports) module.exports = PageMerge;
