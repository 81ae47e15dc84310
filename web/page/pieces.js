'use strict';
// Pieces of work kept in this browser, and the tabs that work on them. Each piece is kept under
// a key of its own, with an index of all pieces (episode, levels, last change, saved or not,
// revision). A tab works on one piece, remembered across its reloads. Every write counts the
// piece's revision up; a tab writes only over the revision it read, so that an older copy never
// replaces a newer one written by another tab. The storages are given (localStorage and
// sessionStorage in the page), so that any Storage serves.

const PagePieces = (() => {
  const { listKinds, emptyWork, isEmpty, levelCount, scriptNotes } = typeof PageWork === 'undefined'
    ? require('./work.js') : PageWork;
  const Hex = typeof TextBytes === 'undefined' ? require('./text_bytes.js') : TextBytes;

  const indexKey = 'lvltext.pieces';
  const pieceKey = (id) => `lvltext.piece.${id}`;
  const fileKey = (id, list) => `lvltext.piece.${id}.${list}-file`;
  // The modder's own script the piece is saved into, as read: its bytes here, its name in the
  // piece.
  const scriptKey = (id) => `lvltext.piece.${id}.script-file`;
  const storedKeys = (id) => [pieceKey(id), fileKey(id, 'entries'), fileKey(id, 'names'), scriptKey(id)];
  const tabKey = 'lvltext.tab-piece';
  // The episode of the tab's work while it is empty, when nothing else keeps it.
  const tabEpisodeKey = 'lvltext.tab-episode';
  const legacyKey = 'lvltext.work';
  // Saved work is in its files: only the latest few saved pieces stay kept here too.
  const mostSavedPieces = 20;
  const newId = () => Date.now().toString(36) + Math.random().toString(36).slice(2, 8);
  const plural = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;

  // Each row's hexadecimal, kept by the row: a row never changes (typing makes a new one), so a
  // piece of thousands of levels is written again without turning every row into text again.
  const hexes = new WeakMap();
  function hexOf(row) {
    if (row === null) return null;
    let hex = hexes.get(row);
    if (hex === undefined) {
      hex = Hex.toHex(row);
      hexes.set(row, hex);
    }
    return hex;
  }

  function describePiece(entry) {
    const when = new Date(entry.changedAt).toLocaleString([], {
      day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit',
    });
    return `episode ${entry.episode}, ${plural(entry.levels, 'level')}, last changed ${when}`;
  }

  /// The keeper of this tab's piece in `local` (shared by the tabs) and `session` (this tab's).
  /// `readList` reads a list file's bytes as the programs do ({ lines }).
  function create({ local, session, readList }) {
    const keeper = {
      // The piece this tab works on: the revision its work is based on, whether it holds changes
      // not yet written, when it was last changed and whether it was saved since.
      piece: { id: newId(), revision: 0, unstored: false, changedAt: Date.now(), saved: false },
      // The list files and script written for the piece, by identity: a file is written once,
      // not at each change.
      storedFiles: { entries: undefined, names: undefined, script: undefined },
    };

    function readIndex() {
      try {
        return JSON.parse(local.getItem(indexKey) || '{}') || {};
      } catch (error) {
        return {};
      }
    }

    function writeIndex(index) {
      local.setItem(indexKey, JSON.stringify(index));
    }

    function removeStored(id, index) {
      for (const key of storedKeys(id)) local.removeItem(key);
      delete index[id];
    }

    function pruneSaved(index) {
      const saved = Object.keys(index).filter((id) => index[id].saved && id !== keeper.piece.id)
        .sort((a, b) => index[b].changedAt - index[a].changedAt);
      for (const id of saved.slice(mostSavedPieces)) removeStored(id, index);
    }

    /// Writes `work` as this tab's piece, when it holds changes not yet written. Where another
    /// tab wrote the piece meanwhile, this tab's work becomes a piece of its own: `forked`.
    /// Throws what the storage throws (full, turned off); the tab then stays on its piece, with
    /// its work still to write, and the next write that succeeds writes it whole.
    function store(work) {
      if (!keeper.piece.unstored) return { forked: false };
      const index = readIndex();
      const stored = index[keeper.piece.id];
      const forked = !!stored && stored.revision !== keeper.piece.revision;
      if (forked) {
        keeper.piece = { ...keeper.piece, id: newId(), revision: 0 };
        keeper.storedFiles = { entries: undefined, names: undefined, script: undefined };
        rememberTab(work.episode);
      }
      const { piece, storedFiles } = keeper;
      const revision = piece.revision + 1;
      if (isEmpty(work)) {
        removeStored(piece.id, index);
      } else {
        const filesWritten = {};
        for (const list of listKinds) {
          const original = work[list].original;
          if (storedFiles[list] === original) continue;
          if (original) local.setItem(fileKey(piece.id, list), Hex.toHex(original.bytes));
          else local.removeItem(fileKey(piece.id, list));
          filesWritten[list] = original;
        }
        if (storedFiles.script !== work.script) {
          if (work.script) local.setItem(scriptKey(piece.id), Hex.toHex(work.script.bytes));
          else local.removeItem(scriptKey(piece.id));
          filesWritten.script = work.script;
        }
        const value = { revision, episode: work.episode, levels: work.levels,
                        changedAt: piece.changedAt, saved: piece.saved };
        if (work.script) value.scriptName = work.script.name;
        for (const list of listKinds) {
          value[list] = work[list].rows.map(hexOf);
          const notes = work[list].rows.map((row) => (row && scriptNotes.get(row)) || null);
          if (notes.some(Boolean)) value[`${list}Notes`] = notes;
        }
        local.setItem(pieceKey(piece.id), JSON.stringify(value));
        index[piece.id] = { episode: work.episode, levels: levelCount(work), changedAt: piece.changedAt,
                            saved: piece.saved, revision };
        Object.assign(storedFiles, filesWritten);
      }
      pruneSaved(index);
      writeIndex(index);
      // Counted only once written: a write that failed leaves the revision the other tabs see.
      if (!isEmpty(work)) piece.revision = revision;
      rememberTab(work.episode);
      piece.unstored = false;
      return { forked };
    }

    /// The stored piece `id` as a work value, or null.
    function read(id) {
      try {
        const value = JSON.parse(local.getItem(pieceKey(id)) || 'null');
        if (!value) return null;
        const stored = emptyWork(value.episode === 5 ? 5 : 6);
        for (const list of listKinds) {
          stored[list].rows = (value[list] || []).map((row) => (row === null ? null : Hex.fromHex(row)));
          (value[`${list}Notes`] || []).forEach((notes, index) => {
            if (notes && stored[list].rows[index]) scriptNotes.set(stored[list].rows[index], notes);
          });
          const file = local.getItem(fileKey(id, list));
          if (file !== null) {
            const bytes = Hex.fromHex(file);
            stored[list].original = { bytes, rows: readList(bytes).lines };
          }
        }
        const script = local.getItem(scriptKey(id));
        if (script !== null && typeof value.scriptName === 'string') {
          stored.script = { name: value.scriptName, bytes: Hex.fromHex(script) };
        }
        stored.levels = Math.max(value.levels || 0, stored.entries.rows.length, stored.names.rows.length);
        return { work: stored, revision: value.revision || 0, changedAt: value.changedAt || 0, saved: !!value.saved };
      } catch (error) {
        return null;
      }
    }

    /// Makes piece `id` this tab's, as stored: its work, empty in `episode` when none is stored.
    function take(id, episode) {
      const stored = read(id);
      const work = stored ? stored.work : emptyWork(episode);
      keeper.piece = { id, revision: stored ? stored.revision : 0, unstored: false,
                       changedAt: stored ? stored.changedAt : Date.now(), saved: stored ? stored.saved : false };
      keeper.storedFiles = { entries: work.entries.original, names: work.names.original, script: work.script };
      rememberTab(work.episode);
      return { stored, work };
    }

    /// The tab's piece, for its reloads, and the episode of its work: an empty piece is not kept,
    /// but the episode chosen for it is. A browser that keeps nothing for a page from a file
    /// (storage turned off) still lets the page work, without keeping it.
    function rememberTab(episode) {
      try {
        session.setItem(tabKey, keeper.piece.id);
        if (episode) session.setItem(tabEpisodeKey, String(episode));
      } catch (error) {
        // Nothing to remember it in.
      }
    }

    /// The episode of this tab's work as last kept: 6 for a new tab.
    function tabEpisode() {
      try {
        return session.getItem(tabEpisodeKey) === '5' ? 5 : 6;
      } catch (error) {
        return 6;
      }
    }

    function tabPiece() {
      try {
        return session.getItem(tabKey);
      } catch (error) {
        return null;
      }
    }

    /// A list written by the page before pieces were kept apart: kept as a piece of its own.
    function adoptLegacy() {
      let old = null;
      try {
        old = local.getItem(legacyKey);
      } catch (error) {
        return null;
      }
      if (old === null) return null;
      let id = null;
      try {
        const value = JSON.parse(old);
        id = newId();
        const stored = { revision: 1, episode: value.episode === 5 ? 5 : 6, changedAt: Date.now(), saved: false };
        stored.entries = value.entries || [];
        stored.names = value.names || [];
        stored.levels = Math.max(stored.entries.length, stored.names.length);
        local.setItem(pieceKey(id), JSON.stringify(stored));
        for (const list of listKinds) {
          const file = local.getItem(`${legacyKey}.${list}`);
          if (file !== null) local.setItem(fileKey(id, list), file);
        }
        const index = readIndex();
        index[id] = { episode: stored.episode, levels: stored.levels, changedAt: stored.changedAt,
                      saved: false, revision: 1 };
        writeIndex(index);
      } catch (error) {
        id = null;
      }
      for (const suffix of ['', '.entries', '.names']) local.removeItem(legacyKey + suffix);
      return id;
    }

    /// The pieces kept and not saved, other than this tab's, newest first.
    function keptIds() {
      const index = readIndex();
      return Object.keys(index)
        .filter((id) => id !== keeper.piece.id && !index[id].saved)
        .sort((a, b) => index[b].changedAt - index[a].changedAt);
    }

    /// Drops piece `id`; what it held, to give back with `restore`. Given back, it never
    /// replaces what was kept under its name since (a tab that had it open may have written it
    /// again): it then comes back as a piece of its own. `restore` returns the id it is kept
    /// under, `remove` drops it from there.
    function drop(id) {
      const values = storedKeys(id).map((key) => local.getItem(key));
      const entry = { ...readIndex()[id] };
      let keptAs = id;
      const remove = () => {
        const now = readIndex();
        removeStored(keptAs, now);
        writeIndex(now);
      };
      const restore = () => {
        const now = readIndex();
        keptAs = now[id] || local.getItem(pieceKey(id)) !== null ? newId() : id;
        storedKeys(keptAs).forEach((key, i) => { if (values[i] !== null) local.setItem(key, values[i]); });
        now[keptAs] = entry;
        writeIndex(now);
        return keptAs;
      };
      remove();
      return { remove, restore };
    }

    /// This tab's piece as another tab stored it, when that is newer than this tab's and this tab
    /// has nothing of its own to write; null otherwise. For the storage event of `key`.
    function newerElsewhere(key, newValue) {
      if (key !== pieceKey(keeper.piece.id) || keeper.piece.unstored || newValue === null) return null;
      const stored = read(keeper.piece.id);
      if (!stored || stored.revision <= keeper.piece.revision) return null;
      keeper.piece = { ...keeper.piece, revision: stored.revision, changedAt: stored.changedAt, saved: stored.saved };
      keeper.storedFiles = { entries: stored.work.entries.original, names: stored.work.names.original,
                             script: stored.work.script };
      return stored;
    }

    Object.assign(keeper, {
      readIndex, store, read, take, rememberTab, tabPiece, tabEpisode, adoptLegacy, keptIds, drop, newerElsewhere,
      isIndexKey: (key) => key === indexKey,
    });
    return keeper;
  }

  /// Tabs: a tab that opens a piece asks whether another tab has it open, and is told so. Each
  /// tab also holds a lock of its own named after its piece while it works on it (`locks`, the
  /// browser's LockManager, where it has one): the browser lets it go when the tab closes,
  /// however it closes, so the pieces other tabs work on are known at any moment, and a tab that
  /// closes is noticed. `channel` is a BroadcastChannel (or null where there is none);
  /// `othersChanged` is called when another tab opens or closes a piece.
  function connectTabs(channel, pieceId, sameWorkElsewhere, locks = null, othersChanged = () => {}) {
    const tabId = newId();
    const lockPrefix = 'lvltext.open.';
    // This tab's lock: its piece, how to let it go, and the lock's end.
    let held = null;
    const letGo = [];
    const watched = new Set();
    if (channel) {
      channel.onmessage = (event) => {
        const message = event.data || {};
        if (message.tab === tabId) return;
        if (message.type === 'opened') othersChanged();
        if (message.piece !== pieceId()) return;
        if (message.type === 'opened') {
          channel.postMessage({ type: 'open-here', tab: tabId, piece: pieceId() });
          sameWorkElsewhere();
        } else if (message.type === 'open-here') {
          sameWorkElsewhere();
        }
      };
    }

    /// Holds the lock of the tab's piece, and lets that of its piece before go.
    function hold() {
      const id = pieceId();
      if (!locks || (held && held.id === id)) return;
      if (held) {
        held.release();
        letGo.push(held.ended);
      }
      let release;
      const until = new Promise((resolve) => { release = resolve; });
      try {
        const ended = locks.request(`${lockPrefix}${id}.${tabId}`, () => until).catch(() => {});
        held = { id, release, ended };
      } catch (error) {
        locks = null; // a page without an origin of its own has no locks
      }
    }

    /// The pieces other tabs work on now; each of those tabs is watched, to tell when it closes.
    async function openElsewhere() {
      const open = new Set();
      if (!locks) return open;
      try {
        await Promise.all(letGo.splice(0));
        const { held: all } = await locks.query();
        for (const { name } of all) {
          if (!name || !name.startsWith(lockPrefix)) continue;
          const [piece, tab] = name.slice(lockPrefix.length).split('.');
          if (tab === tabId) continue;
          open.add(piece);
          if (!watched.has(name)) {
            watched.add(name);
            // Granted once that tab has let it go (closed, or on another piece), and told once
            // let go here too, so that it is not taken for that tab's again.
            locks.request(name, () => {}).then(() => {
              watched.delete(name);
              othersChanged();
            }).catch(() => {});
          }
        }
      } catch (error) {
        // Nothing known of other tabs.
      }
      return open;
    }

    return {
      announce: () => {
        hold();
        if (channel) channel.postMessage({ type: 'opened', tab: tabId, piece: pieceId() });
      },
      openElsewhere,
    };
  }

  return { create, connectTabs, describePiece, newId };
})();

if (typeof module === 'object' && module.exports) module.exports = PagePieces;
