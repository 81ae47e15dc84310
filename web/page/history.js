'use strict';
// The undo history: the changes done and undone, newest last. Each entry tells what it did
// (`label`, as in "Undo typing in level 3's name") and holds either a change of the work or a
// step between pieces of work (`undo`/`redo`); replaying it is the page's business. Typing in one
// field is one entry until a pause, another field or another kind of change.

const PageHistory = (() => {
  const typingPause = 1500;
  const mostEntries = 500;

  function create() {
    const history = { done: [], undone: [] };

    /// Adds `entry` as the newest change: what was undone before it can no longer be redone.
    function record(entry) {
      const last = history.done[history.done.length - 1];
      if (entry.typing && last && last.typing === entry.typing && entry.time - last.time < typingPause) {
        last.change.splices.push(...entry.change.splices);
        last.change.fields.push(...entry.change.fields);
        last.time = entry.time;
      } else {
        history.done.push(entry);
        if (history.done.length > mostEntries) history.done.shift();
      }
      history.undone = [];
    }

    /// The entry to undo (or, `forward`, to redo), moved to the other side; null when none.
    function take(forward) {
      const [from, to] = forward ? [history.undone, history.done] : [history.done, history.undone];
      const entry = from.pop();
      if (!entry) return null;
      to.push(entry);
      return entry;
    }

    /// Typing after an undo or a redo starts an entry of its own.
    function seal() {
      const top = history.done[history.done.length - 1];
      if (top) top.time = -Infinity;
    }

    return {
      record, take, seal,
      last: () => history.done[history.done.length - 1],
      next: () => history.undone[history.undone.length - 1],
      isDone: (entry) => history.done.includes(entry),
      clear: () => {
        history.done = [];
        history.undone = [];
      },
    };
  }

  return { create, typingPause, mostEntries };
})();

if (typeof module === 'object' && module.exports) module.exports = PageHistory;
