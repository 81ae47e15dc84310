'use strict';
// The work: two lists of byte lines, edited as levels, held as one value and changed only by
// transactions. A change is data (splices of rows and fields set) with an exact inverse, so the
// history can take any change back. Nothing here knows the page, the storage or the files.

const PageWork = (() => {
  const listKinds = ['entries', 'names'];

  // One list each: its rows, one per line of the list file, and, when opened from a file, the
  // file as opened ({ bytes, rows }), saved back unchanged while the rows are the same. A row is
  // bytes, or null for an empty line that the list holds only to reach a later level's line: the
  // game shows an empty text there instead of its own. `levels` counts the levels shown, which
  // may pass the end of both lists. `script` is the modder's own patch script the work was opened
  // from ({ name, bytes }, as read) when it holds lines the programs do not write: the work is
  // saved back into it in place; null otherwise.
  function emptyWork(episode) {
    return {
      episode, levels: 0, script: null,
      entries: { rows: [], original: null },
      names: { rows: [], original: null },
    };
  }

  function levelCount(work) {
    return Math.max(work.levels, work.entries.rows.length, work.names.rows.length);
  }

  function isEmpty(work) {
    return work.levels === 0 && work.entries.rows.length === 0 && work.names.rows.length === 0;
  }

  function sameBytes(a, b) {
    if (a === b) return true;
    if (!a || !b) return (a ? a.length : 0) === 0 && (b ? b.length : 0) === 0;
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  function sameRows(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (!sameBytes(a[i], b[i])) return false;
    return true;
  }

  // A change: splices of rows ({ list, at, removed, inserted }) and fields set ({ name, from, to },
  // name 'episode', 'levels', 'script', or a list's 'original'). Its inverse gives the work back exactly.
  function fieldOf(work, name) {
    const [list, key] = name.split('.');
    return key ? [work[list], key] : [work, list];
  }

  function invert(change) {
    return {
      splices: change.splices.map((s) => ({ list: s.list, at: s.at, removed: s.inserted, inserted: s.removed }))
        .reverse(),
      fields: change.fields.map((f) => ({ name: f.name, from: f.to, to: f.from })).reverse(),
    };
  }

  function apply(work, change) {
    for (const s of change.splices) work[s.list].rows.splice(s.at, s.removed.length, ...s.inserted);
    for (const f of change.fields) {
      const [holder, key] = fieldOf(work, f.name);
      holder[key] = f.to;
    }
  }

  /// The change that turns `work` into `target`: any of episode, levels, script, and each list's
  /// rows and original. A list ends with its last line of text: empty lines held only to reach a later
  /// line go when that line goes.
  function changeTo(work, target) {
    const change = { splices: [], fields: [] };
    let levels = target.levels === undefined ? work.levels : target.levels;
    for (const list of listKinds) {
      const wanted = target[list] || {};
      if (wanted.rows) {
        const to = wanted.rows.slice();
        while (to.length > 0 && to[to.length - 1] === null) to.pop();
        const from = work[list].rows;
        let start = 0;
        while (start < from.length && start < to.length && from[start] === to[start]) start++;
        let endFrom = from.length;
        let endTo = to.length;
        while (endFrom > start && endTo > start && from[endFrom - 1] === to[endTo - 1]) {
          endFrom--;
          endTo--;
        }
        if (start < endFrom || start < endTo) {
          change.splices.push({ list, at: start, removed: from.slice(start, endFrom), inserted: to.slice(start, endTo) });
        }
        levels = Math.max(levels, to.length);
      } else {
        levels = Math.max(levels, work[list].rows.length);
      }
      if (wanted.original !== undefined && wanted.original !== work[list].original) {
        change.fields.push({ name: `${list}.original`, from: work[list].original, to: wanted.original });
      }
    }
    if (levels !== work.levels) change.fields.push({ name: 'levels', from: work.levels, to: levels });
    if (target.script !== undefined && target.script !== work.script) {
      change.fields.push({ name: 'script', from: work.script, to: target.script });
    }
    if (target.episode !== undefined && target.episode !== work.episode) {
      change.fields.push({ name: 'episode', from: work.episode, to: target.episode });
    }
    return change;
  }

  const isNoChange = (change) => change.splices.length === 0 && change.fields.length === 0;

  /// The first and last level a change touches, for drawing only those: `last` is Infinity when
  /// the levels after `first` moved or their count changed.
  function touched(work, change) {
    let first = Infinity;
    let last = 0;
    for (const s of change.splices) {
      first = Math.min(first, s.at);
      last = Math.max(last, s.removed.length === s.inserted.length ? s.at + s.inserted.length : Infinity);
    }
    if (change.fields.some((f) => f.name === 'levels')) last = Infinity;
    if (first === Infinity) first = levelCount(work);
    return { first, last };
  }

  // What a script could not give, beside the row of the level it concerns: kept by the row's
  // bytes (a row moved keeps them; a row typed over is a new one, the user's own text).
  const scriptNotes = new WeakMap();

  /// The lines of a list file of these rows, each ended by LF, as the programs' code takes them.
  function joined(rows) {
    let length = 0;
    for (const row of rows) length += (row ? row.length : 0) + 1;
    const bytes = new Uint8Array(length);
    let at = 0;
    for (const row of rows) {
      if (row) {
        bytes.set(row, at);
        at += row.length;
      }
      bytes[at++] = 0x0a;
    }
    return bytes;
  }

  return {
    listKinds, emptyWork, levelCount, isEmpty, sameBytes, sameRows, invert, apply, changeTo, isNoChange,
    touched, scriptNotes, joined,
  };
})();

if (typeof module === 'object' && module.exports) module.exports = PageWork;
