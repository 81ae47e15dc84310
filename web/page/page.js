'use strict';
// The page: two lists of byte lines, edited as levels. The work is one value, changed only by
// transactions applied in one place; the undo history keeps each change beside it, so undo and
// redo cover everything; the fields are drawn from the value. Every change asks the check's
// report of the programs' own code (compiled in lvltext_module.js, run in a worker); saving asks
// the same code for the program's script and the list files.

(() => {
  // A list of one entry text per level is a few kilobytes; anything far larger is the wrong
  // file, and is refused before it is read.
  const largestListFile = 1024 * 1024;
  const mostListLines = 1000;
  // A script of a thousand levels is under a megabyte; the reader refuses one past 16 MB.
  const largestScriptFile = 16 * 1024 * 1024;

  const $ = (id) => document.getElementById(id);
  const listKinds = ['entries', 'names'];
  const listTitle = { entries: 'entry text', names: 'name' };
  const plural = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;

  let lvltext = null;
  let profile = null;

  // ---- the work ----

  // One list each: its rows, one per line of the list file, and, when opened from a file, the
  // file as opened ({ bytes, rows }), saved back unchanged while the rows are the same. A row is
  // bytes, or null for an empty line that the list holds only to reach a later level's line: the
  // game shows an empty text there instead of its own. `levels` counts the levels shown, which
  // may pass the end of both lists.
  function emptyWork(episode) {
    return {
      episode, levels: 0,
      entries: { rows: [], original: null },
      names: { rows: [], original: null },
    };
  }
  let work = emptyWork(6);
  let latest = { report: null };

  function levelCount() {
    return Math.max(work.levels, work.entries.rows.length, work.names.rows.length);
  }

  function isEmpty(value) {
    return value.levels === 0 && value.entries.rows.length === 0 && value.names.rows.length === 0;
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

  // ---- transactions ----

  // A change: splices of rows ({ list, at, removed, inserted }) and fields set ({ name, from, to },
  // name 'episode', 'levels', or a list's 'original'). Its inverse gives the work back exactly.
  function fieldOf(name) {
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

  function apply(change) {
    for (const s of change.splices) work[s.list].rows.splice(s.at, s.removed.length, ...s.inserted);
    for (const f of change.fields) {
      const [holder, key] = fieldOf(f.name);
      holder[key] = f.to;
    }
  }

  /// The change that turns the work into `target`: any of episode, levels, and each list's rows
  /// and original. A list ends with its last line of text: empty lines held only to reach a later
  /// line go when that line goes.
  function changeTo(target) {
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
    if (target.episode !== undefined && target.episode !== work.episode) {
      change.fields.push({ name: 'episode', from: work.episode, to: target.episode });
    }
    return change;
  }

  const isNoChange = (change) => change.splices.length === 0 && change.fields.length === 0;

  // ---- history ----

  // Each entry: what it did (`label`, as in "Undo typing in level 3's name"), and either a change
  // of this piece of work or a step between pieces (`undo`/`redo`). Typing in one field is one
  // entry until a pause, another field or another kind of change.
  const typingPause = 1500;
  const mostEntries = 500;
  const history = { done: [], undone: [] };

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
    showHistory();
  }

  /// Applies `change` as one step of the history; the views follow.
  function commit(change, entry, source) {
    apply(change);
    record({ ...entry, change, time: Date.now() });
    changed(change, source);
  }

  /// Makes the work `target` as one step: false when that changes nothing.
  function transact(target, entry, source) {
    const change = changeTo(target);
    if (isNoChange(change)) return false;
    commit(change, entry, source);
    return true;
  }

  function replay(entry, forward) {
    if (entry.change) {
      const change = forward ? entry.change : invert(entry.change);
      apply(change);
      changed(change, null);
    }
    if (entry.undo) (forward ? entry.redo : entry.undo)();
    if (entry.focus) {
      const target = $(entry.focus);
      if (target) {
        target.focus();
        if (target.setSelectionRange) target.setSelectionRange(target.value.length, target.value.length);
      }
    }
  }

  /// Typing after an undo or a redo starts an entry of its own.
  function sealTyping() {
    const top = history.done[history.done.length - 1];
    if (top) top.time = -Infinity;
  }

  /// Undoes the last change, or, `forward`, redoes the last one undone.
  function step(forward) {
    const [from, to] = forward ? [history.undone, history.done] : [history.done, history.undone];
    const entry = from.pop();
    if (!entry) return;
    to.push(entry);
    replay(entry, forward);
    sealTyping();
    showHistory();
    showMessages([`${forward ? 'Redone' : 'Undone'}: ${entry.label}.`], false,
                 [forward ? wayBack() : { label: 'Redo', name: `Redo ${entry.label}`, run: redo }]);
  }

  function undo() {
    step(false);
  }

  function redo() {
    step(true);
  }

  /// The button beside a message that takes back the change it tells of, and whatever came after.
  function wayBack() {
    const entry = history.done[history.done.length - 1];
    if (!entry) return null;
    return {
      label: 'Undo', name: `Undo ${entry.label}`,
      run: () => { while (history.done.includes(entry)) undo(); },
    };
  }

  function showHistory() {
    const last = history.done[history.done.length - 1];
    const next = history.undone[history.undone.length - 1];
    for (const [id, entry, verb] of [['undo', last, 'Undo'], ['redo', next, 'Redo']]) {
      const button = $(id);
      button.setAttribute('aria-disabled', entry ? 'false' : 'true');
      button.setAttribute('aria-label', entry ? `${verb} ${entry.label}` : `${verb}: nothing to ${verb.toLowerCase()}`);
      button.title = button.getAttribute('aria-label');
    }
  }

  // ---- pieces of work, kept in this browser ----

  // Each piece is kept under a key of its own, with an index of all pieces (episode, levels, last
  // change, saved or not, revision). A tab works on one piece, remembered across its reloads.
  // Every write counts the piece's revision up; a tab writes only over the revision it read, so
  // that an older copy never replaces a newer one written by another tab.
  const indexKey = 'lvltext.pieces';
  const pieceKey = (id) => `lvltext.piece.${id}`;
  const fileKey = (id, list) => `lvltext.piece.${id}.${list}-file`;
  const tabKey = 'lvltext.tab-piece';
  const legacyKey = 'lvltext.work';
  const storeDelay = 300;
  const newId = () => Date.now().toString(36) + Math.random().toString(36).slice(2, 8);

  // The piece this tab works on: the revision its work is based on, whether it holds changes not
  // yet written, when it was last changed and whether it was saved since.
  let piece = { id: newId(), revision: 0, unstored: false, changedAt: Date.now(), saved: false };
  // The list files written for the piece, by identity: a file is written once, not at each change.
  let storedFiles = { entries: undefined, names: undefined };
  let storeTimer = null;

  function readIndex() {
    try {
      return JSON.parse(localStorage.getItem(indexKey) || '{}') || {};
    } catch (error) {
      return {};
    }
  }

  function describePiece(entry) {
    const when = new Date(entry.changedAt).toLocaleString([], {
      day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit',
    });
    return `episode ${entry.episode}, ${plural(entry.levels, 'level')}, last changed ${when}`;
  }

  function storeSoon() {
    if (storeTimer === null) storeTimer = setTimeout(storeNow, storeDelay);
  }

  function removeStored(id, index) {
    localStorage.removeItem(pieceKey(id));
    for (const list of listKinds) localStorage.removeItem(fileKey(id, list));
    delete index[id];
  }

  function storeNow() {
    clearTimeout(storeTimer);
    storeTimer = null;
    if (!piece.unstored) return;
    try {
      const index = readIndex();
      const stored = index[piece.id];
      const forked = stored && stored.revision !== piece.revision;
      if (forked) {
        // Another tab wrote this piece meanwhile: this tab's work is kept as a piece of its own.
        piece = { ...piece, id: newId(), revision: 0 };
        storedFiles = { entries: undefined, names: undefined };
        rememberTabPiece();
        showMessages(['This work was also changed in another tab. Both are kept: this tab\'s ' +
                      'changes now make a piece of their own, and the other tab\'s are under ' +
                      '"Kept work".'], false);
      }
      if (isEmpty(work)) {
        removeStored(piece.id, index);
      } else {
        piece.revision += 1;
        for (const list of listKinds) {
          const original = work[list].original;
          if (storedFiles[list] === original) continue;
          if (original) localStorage.setItem(fileKey(piece.id, list), TextBytes.toHex(original.bytes));
          else localStorage.removeItem(fileKey(piece.id, list));
          storedFiles[list] = original;
        }
        const value = { revision: piece.revision, episode: work.episode, levels: work.levels,
                        changedAt: piece.changedAt, saved: piece.saved };
        for (const list of listKinds) {
          value[list] = work[list].rows.map((row) => (row === null ? null : TextBytes.toHex(row)));
          const notes = work[list].rows.map((row) => (row && scriptNotes.get(row)) || null);
          if (notes.some(Boolean)) value[`${list}Notes`] = notes;
        }
        localStorage.setItem(pieceKey(piece.id), JSON.stringify(value));
        index[piece.id] = { episode: work.episode, levels: levelCount(), changedAt: piece.changedAt,
                            saved: piece.saved, revision: piece.revision };
      }
      pruneSaved(index);
      localStorage.setItem(indexKey, JSON.stringify(index));
      rememberTabPiece();
      piece.unstored = false;
      if (forked) showKept();
    } catch (error) {
      showMessages([`Your work could not be kept in this browser's storage (${error.message}); ` +
                    'save the lists before you close the page.'], true);
    }
  }

  // Saved work is in its files: only the latest few saved pieces stay kept here too.
  const mostSavedPieces = 20;

  function pruneSaved(index) {
    const saved = Object.keys(index).filter((id) => index[id].saved && id !== piece.id)
      .sort((a, b) => index[b].changedAt - index[a].changedAt);
    for (const id of saved.slice(mostSavedPieces)) removeStored(id, index);
  }

  /// The stored piece `id` as a work value, or null.
  function readPiece(id) {
    try {
      const value = JSON.parse(localStorage.getItem(pieceKey(id)) || 'null');
      if (!value) return null;
      const stored = emptyWork(value.episode === 5 ? 5 : 6);
      for (const list of listKinds) {
        stored[list].rows = (value[list] || []).map((row) => (row === null ? null : TextBytes.fromHex(row)));
        (value[`${list}Notes`] || []).forEach((notes, index) => {
          if (notes && stored[list].rows[index]) scriptNotes.set(stored[list].rows[index], notes);
        });
        const file = localStorage.getItem(fileKey(id, list));
        if (file !== null) {
          const bytes = TextBytes.fromHex(file);
          stored[list].original = { bytes, rows: lvltext.readList(bytes).lines };
        }
      }
      stored.levels = Math.max(value.levels || 0, stored.entries.rows.length, stored.names.rows.length);
      return { work: stored, revision: value.revision || 0, changedAt: value.changedAt || 0, saved: !!value.saved };
    } catch (error) {
      return null;
    }
  }

  /// Makes piece `id` this tab's work, as stored (empty when it is not); the views follow.
  function switchTo(id) {
    storeNow();
    const stored = readPiece(id);
    work = stored ? stored.work : emptyWork(work.episode);
    piece = { id, revision: stored ? stored.revision : 0, unstored: false,
              changedAt: stored ? stored.changedAt : Date.now(), saved: stored ? stored.saved : false };
    storedFiles = { entries: work.entries.original, names: work.names.original };
    rememberTabPiece();
    announcePresence();
    redraw();
    return stored;
  }

  /// A step into another piece of work, this one kept; `change`, if given, fills the new piece.
  function startPiece(id, label, change) {
    const from = piece.id;
    storeNow();
    const entry = {
      label, time: Date.now(),
      undo: () => {
        if (change) {
          apply(invert(change));
          changed(invert(change), null);
        }
        storeNow();
        switchTo(from);
        showKept();
      },
      redo: () => {
        switchTo(id);
        if (change) {
          apply(change);
          changed(change, null);
        }
        showKept();
      },
    };
    entry.redo();
    record(entry);
  }

  /// The tab's piece, for its reloads. A browser that keeps nothing for a page from a file
  /// (storage turned off) still lets the page work, without keeping it.
  function rememberTabPiece() {
    try {
      sessionStorage.setItem(tabKey, piece.id);
    } catch (error) {
      // Nothing to remember it in.
    }
  }

  function tabPiece() {
    try {
      return sessionStorage.getItem(tabKey);
    } catch (error) {
      return null;
    }
  }

  /// A list written by the page before pieces were kept apart: kept as a piece of its own.
  function adoptLegacy() {
    let old = null;
    try {
      old = localStorage.getItem(legacyKey);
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
      localStorage.setItem(pieceKey(id), JSON.stringify(stored));
      for (const list of listKinds) {
        const file = localStorage.getItem(`${legacyKey}.${list}`);
        if (file !== null) localStorage.setItem(fileKey(id, list), file);
      }
      const index = readIndex();
      index[id] = { episode: stored.episode, levels: stored.levels, changedAt: stored.changedAt,
                    saved: false, revision: 1 };
      localStorage.setItem(indexKey, JSON.stringify(index));
    } catch (error) {
      id = null;
    }
    for (const suffix of ['', '.entries', '.names']) localStorage.removeItem(legacyKey + suffix);
    return id;
  }

  function restore() {
    const legacy = adoptLegacy();
    const id = tabPiece() || legacy;
    const stored = id ? switchTo(id) : null;
    if (stored && !isEmpty(stored.work)) {
      const what = describePiece({ episode: work.episode, levels: levelCount(), changedAt: piece.changedAt });
      showMessages([`Restored your work: ${what}. ` +
                    (piece.saved ? 'It was saved since its last change.' : 'It was not saved since its last change.')]);
      return;
    }
    // A new tab starts with nothing of its own, and says where the work kept from before is.
    const index = readIndex();
    const unsaved = Object.keys(index).filter((other) => other !== piece.id && !index[other].saved).length;
    if (unsaved > 0) {
      showMessages([`${unsaved === 1 ? 'Work kept from before, not saved, is' : `${unsaved} pieces of work kept ` +
                    'from before, not saved, are'} listed under "Kept work", to resume or discard.`]);
    }
  }

  // The work that is kept and not saved, other than this tab's: to resume or discard.
  function showKept() {
    const index = readIndex();
    const ids = Object.keys(index)
      .filter((id) => id !== piece.id && !index[id].saved)
      .sort((a, b) => index[b].changedAt - index[a].changedAt);
    const list = $('kept-list');
    list.textContent = '';
    for (const id of ids) {
      const what = describePiece(index[id]);
      const item = document.createElement('li');
      const text = document.createElement('span');
      text.textContent = `Episode ${what.slice('episode '.length)}, not saved`;
      item.appendChild(text);
      for (const [action, label] of [['resume', 'Resume'], ['discard', 'Discard']]) {
        const button = document.createElement('button');
        button.type = 'button';
        button.dataset.action = action;
        button.dataset.piece = id;
        button.textContent = label;
        button.setAttribute('aria-label', `${label} the kept work: ${what}`);
        item.appendChild(button);
      }
      list.appendChild(item);
    }
    $('kept').hidden = ids.length === 0;
  }

  function resume(id) {
    const index = readIndex();
    if (!index[id]) return;
    const what = describePiece(index[id]);
    const left = isEmpty(work) || piece.saved ? '' : ' The work you had here is kept under "Kept work".';
    startPiece(id, 'resuming kept work', null);
    showMessages([`Resumed the kept work: ${what}.${left}`], false, [wayBack()]);
  }

  function discard(id) {
    const index = readIndex();
    if (!index[id]) return;
    const what = describePiece(index[id]);
    const keys = [pieceKey(id), fileKey(id, 'entries'), fileKey(id, 'names')];
    const kept = keys.map((key) => localStorage.getItem(key));
    const entry = { ...index[id] };
    const drop = () => {
      const now = readIndex();
      removeStored(id, now);
      localStorage.setItem(indexKey, JSON.stringify(now));
      showKept();
    };
    record({
      label: 'discarding kept work', time: Date.now(), undo: () => {
        keys.forEach((key, i) => { if (kept[i] !== null) localStorage.setItem(key, kept[i]); });
        const now = readIndex();
        now[id] = entry;
        localStorage.setItem(indexKey, JSON.stringify(now));
        showKept();
      },
      redo: drop,
    });
    drop();
    showMessages([`Discarded the kept work: ${what}.`], false, [wayBack()]);
  }

  // Tabs: a tab that opens a piece asks whether another tab has it open, and is told so. A piece
  // written by another tab is shown here as written there, unless this tab changed it too.
  const tabId = newId();
  let channel = null;

  function announcePresence() {
    if (channel) channel.postMessage({ type: 'opened', tab: tabId, piece: piece.id });
  }

  function sameWorkElsewhere() {
    showMessages(['This work is open in another tab too. Each tab keeps its own changes: ' +
                  'neither writes over newer work from the other.']);
  }

  function onTabMessage(event) {
    const message = event.data || {};
    if (message.tab === tabId || message.piece !== piece.id) return;
    if (message.type === 'opened') {
      channel.postMessage({ type: 'open-here', tab: tabId, piece: piece.id });
      sameWorkElsewhere();
    } else if (message.type === 'open-here') {
      sameWorkElsewhere();
    }
  }

  function onStorage(event) {
    if (event.key === indexKey) showKept();
    if (event.key !== pieceKey(piece.id) || piece.unstored || event.newValue === null) return;
    const stored = readPiece(piece.id);
    if (!stored || stored.revision <= piece.revision) return;
    work = stored.work;
    piece = { ...piece, revision: stored.revision, changedAt: stored.changedAt, saved: stored.saved };
    storedFiles = { entries: work.entries.original, names: work.names.original };
    // The history here was of the work before the other tab's change.
    history.done = [];
    history.undone = [];
    showHistory();
    redraw();
    showMessages(['This work was changed in another tab: it is shown here as changed there.']);
  }

  function connectTabs() {
    try {
      channel = new BroadcastChannel('lvltext');
      channel.onmessage = onTabMessage;
    } catch (error) {
      channel = null;
    }
    window.addEventListener('storage', onStorage);
  }

  // ---- talking to the programs' code ----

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

  // The check runs in a worker when the browser allows one, else here. One request at a time:
  // edits made meanwhile are checked together once the answer is in.
  let worker = null;
  let busy = false;
  let dirty = false;
  let settledWaiters = [];

  function request() {
    const message = {
      episode: work.episode,
      entries: joined(work.entries.rows),
      names: joined(work.names.rows),
    };
    if (worker) {
      busy = true;
      worker.postMessage(message);
    } else {
      answered(lvltext.report(message.episode, message.entries, message.names));
    }
  }

  function answered(json) {
    busy = false;
    latest = { report: JSON.parse(json).episodes[0] };
    showRoom(latest.report);
    showLevels(latest.report);
    showSave();
    if (dirty) {
      dirty = false;
      request();
      return;
    }
    document.body.dataset.pending = 'false';
    if (reportAnnounced === null) reportAnnounced = reportAnnouncement();
    else announceReportLater();
    for (const resolve of settledWaiters) resolve();
    settledWaiters = [];
  }

  function startWorker() {
    try {
      const source = $('module-source').textContent + '\n' + $('worker-source').textContent;
      worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
      worker.onmessage = (event) => answered(event.data.report);
      worker.onerror = () => {
        // Checked here from now on.
        worker = null;
        busy = false;
        request();
      };
    } catch (error) {
      worker = null;
    }
  }

  /// The script the program writes from the lists, or null when its run would not complete.
  function script() {
    return lvltext.script(work.episode, joined(work.entries.rows), joined(work.names.rows));
  }

  /// The list file to save: the file as opened while the rows are the ones read from it.
  function listBytes(list) {
    const { rows, original } = work[list];
    if (original && sameRows(rows, original.rows)) return original.bytes;
    return lvltext.listFile(joined(rows));
  }

  // ---- showing ----

  /// Says what happened, shown with `actions` beside it (such as the way back from a change) and
  /// told through the announcer: the messages themselves are not a live region, so that nothing
  /// is spoken twice.
  function showMessages(lines, isError, actions = []) {
    actions = actions.filter(Boolean);
    const box = $('messages');
    box.textContent = '';
    box.className = isError ? 'error' : '';
    for (const line of lines) {
      const p = document.createElement('p');
      p.textContent = line;
      box.appendChild(p);
    }
    if (lines.length > 0) announce(lines.join(' '));
    if (actions.length === 0) return;
    const p = document.createElement('p');
    p.className = 'buttons';
    for (const action of actions) {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'message-action';
      button.textContent = action.label;
      if (action.name) button.setAttribute('aria-label', action.name);
      button.addEventListener('click', action.run);
      p.appendChild(button);
    }
    box.appendChild(p);
  }

  /// Tells a screen reader `text` when it is next silent: everything the page says aloud goes
  /// through one polite live region.
  function announce(text) {
    const region = $('announcer');
    // The same words twice are two announcements: a live region speaks only when it changes.
    region.textContent = region.textContent === text ? `${text}\u00a0` : text;
  }

  // The verdict, what to shorten and why no script is offered are told once typing has paused
  // and the report has settled, and only when they changed: a figure per keystroke would drown
  // what the person is typing. What the page showed when it opened is not told.
  const reportAnnouncementDelay = 1000;
  let reportAnnouncementTimer = null;
  let reportAnnounced = null;

  function reportAnnouncement() {
    const parts = [$('verdict').textContent];
    const suggestions = Array.from($('shorten-list').children, (item) => item.textContent);
    if (suggestions.length > 0) {
      const most = 3;
      parts.push(`Shorten first (${$('shorten-over').textContent}): ` +
                 suggestions.slice(0, most).join('; ') +
                 (suggestions.length > most ? `; and ${suggestions.length - most} more.` : '.'));
    }
    parts.push($('save-reason').textContent);
    return parts.filter(Boolean).join(' ');
  }

  function announceReportLater() {
    clearTimeout(reportAnnouncementTimer);
    reportAnnouncementTimer = setTimeout(() => {
      const text = reportAnnouncement();
      if (text !== reportAnnounced) announce(text);
      reportAnnounced = text;
    }, reportAnnouncementDelay);
  }

  // A keystroke changes one or two figures: only what changed is written, so that the browser
  // has little to lay out again.
  function setText(element, text) {
    if (element.textContent !== text) element.textContent = text;
  }

  /// Fills `container` with one `tag` element per text, unless it holds those texts already.
  function setItems(container, tag, items, decorate) {
    const key = JSON.stringify(items);
    if (container.dataset.items === key) return;
    container.dataset.items = key;
    container.textContent = '';
    items.forEach((item, i) => {
      const element = document.createElement(tag);
      element.textContent = item;
      if (decorate) decorate(element, i);
      container.appendChild(element);
    });
  }

  function where(list, line) {
    return `level ${line}'s ${listTitle[list]}`;
  }

  function fieldId(list, index) {
    return `${list}-${index + 1}`;
  }

  function element(tag, className = '') {
    const made = document.createElement(tag);
    if (className) made.className = className;
    return made;
  }

  function makeField(list) {
    const field = element('div', `field ${list}`);
    const label = element('label');
    label.textContent = list === 'entries' ? 'Entry text' : 'Name';
    const input = element('input');
    input.type = 'text';
    input.spellcheck = false;
    input.autocomplete = 'off';
    input.dataset.list = list;
    const shown = element('div', 'shown');
    // A plain box of lines has no name of its own for a screen reader; a group has (given in
    // `buildLevel`, with its level's number).
    shown.setAttribute('role', 'group');
    field.append(label, input, element('div', 'info'), element('p', 'gap'), shown, element('ul', 'warnings'));
    return field;
  }

  const levelActions = [
    ['insert-before', 'Insert before', (n) => `Insert a level before level ${n}`],
    ['insert-after', 'Insert after', (n) => `Insert a level after level ${n}`],
    ['move-up', 'Move up', (n) => `Move level ${n} up`],
    ['move-down', 'Move down', (n) => `Move level ${n} down`],
    ['remove', 'Remove', (n) => `Remove level ${n}`],
  ];

  function makeLevel() {
    const heading = element('h3');
    heading.textContent = 'Level';
    const actions = element('span', 'level-actions');
    for (const [action, text] of levelActions) {
      const button = element('button', action);
      button.type = 'button';
      button.dataset.action = action;
      button.textContent = text;
      actions.appendChild(button);
    }
    heading.appendChild(actions);
    const item = element('li', 'level');
    item.append(heading, makeField('entries'), makeField('names'));
    return item;
  }

  // One level's elements are made once and copied for each level: a list of a thousand levels
  // is shown sooner.
  let levelTemplate = null;

  function buildLevel(index) {
    if (!levelTemplate) levelTemplate = makeLevel();
    const item = levelTemplate.cloneNode(true);
    const number = index + 1;
    item.id = `level-${number}`;
    const [heading, ...fields] = item.children;
    heading.firstChild.data = `Level ${number}`;
    Array.from(heading.lastElementChild.children).forEach((button, i) => {
      button.dataset.index = String(index);
      button.setAttribute('aria-label', levelActions[i][2](number));
    });
    fields.forEach((field, i) => {
      const id = fieldId(listKinds[i], index);
      const [label, input, info, gap, shown, warnings] = field.children;
      label.htmlFor = id;
      input.id = id;
      // Named by position: inserting, moving or removing a level moves the texts between the
      // fields, never the fields, so a field's name stays its level's.
      const name = `Level ${number} ${listTitle[listKinds[i]]}`;
      input.setAttribute('aria-label', name);
      shown.setAttribute('aria-label', `${name} as the game shows it`);
      input.dataset.index = String(index);
      input.setAttribute('aria-describedby', `${id}-info ${id}-gap ${id}-warnings`);
      info.id = `${id}-info`;
      gap.id = `${id}-gap`;
      warnings.id = `${id}-warnings`;
    });
    return item;
  }

  /// Draws one field from the work; `source` is the field being typed in, whose text is the
  /// user's own and is left as it is.
  function showField(list, index, source) {
    const input = $(fieldId(list, index));
    const rows = work[list].rows;
    const row = rows[index];
    const present = index < rows.length;
    if (input !== source) {
      const text = row ? TextBytes.decodeText(row) : '';
      if (input.value !== text) input.value = text;
    }
    input.placeholder = present ? '' : 'no line';
    const field = input.parentElement;
    field.classList.toggle('absent', !present);
    field.classList.toggle('gap', row === null && present);
    setText($(`${input.id}-gap`), row === null && present
      ? `Empty line: the list needs a line here to reach a later level's, so the game shows an ` +
        `empty ${listTitle[list]} for level ${index + 1} instead of its own.`
      : '');
  }

  /// Draws the levels from `first` on (all of them by default): levels are added or taken away
  /// at the end, and only fields whose text changed are written, so that the others keep their
  /// caret and the browser's own undo.
  function showRows(first = 0, last = Infinity, source = null) {
    const container = $('level-list');
    const count = levelCount();
    while (container.childElementCount > count) container.lastElementChild.remove();
    const had = container.childElementCount;
    for (let index = had; index < count; index++) container.appendChild(buildLevel(index));
    const end = Math.min(count, last);
    for (let index = first; index < end; index++) {
      for (const list of listKinds) showField(list, index, source);
    }
    for (let index = Math.max(had, end); index < count; index++) {
      for (const list of listKinds) showField(list, index, source);
    }
    showGaps();
  }

  /// Levels whose line in a list is there only to reach a later one: said once above the levels.
  function showGaps() {
    const lines = [];
    for (const list of listKinds) {
      const levels = [];
      work[list].rows.forEach((row, index) => { if (row === null) levels.push(index + 1); });
      if (levels.length === 0) continue;
      const names = levels.length === 1 ? `Level ${levels[0]} has an empty ${listTitle[list]}`
        : `Levels ${levels.slice(0, -1).join(', ')} and ${levels[levels.length - 1]} have empty ${listTitle[list]}s`;
      lines.push(`${names} only because a later level has one (a list cannot skip a line): ` +
                 `the game shows ${levels.length === 1 ? 'an empty text' : 'empty texts'} there ` +
                 'instead of its own.');
    }
    setItems($('gap-warnings'), 'li', lines);
  }

  function describeText(text, list, index) {
    if (!text) return index < work[list].rows.length ? '' : 'No line: the list ends before this level.';
    const bytes = (n) => (n === 1 ? '1 byte' : `${n} bytes`);
    if (text.sharesWith) {
      const other = text.sharesWith;
      return `0 bytes: ${other.whole ? 'the same text as' : 'the end of'} ` +
             where(other.list, other.line);
    }
    return bytes(text.takes);
  }

  function showLevels(report) {
    const count = Math.min(levelCount(), $('level-list').childElementCount);
    const warningsAt = new Map();
    for (const warning of report.warnings) {
      if (warning.line === null) continue;
      // A warning about a run of lines (empty ones at the end, names past the slots) stands
      // beside each of them.
      for (let line = warning.line; line <= (warning.lastLine || warning.line); line++) {
        const key = `${warning.list}-${line}`;
        if (!warningsAt.has(key)) warningsAt.set(key, []);
        warningsAt.get(key).push(warning);
      }
    }
    for (let index = 0; index < count; index++) {
      const level = report.levels[index] || { entry: null, name: null };
      for (const list of listKinds) {
        const id = fieldId(list, index);
        const field = $(id).parentElement;
        const text = list === 'entries' ? level.entry : level.name;
        const ignored = list === 'names' && index >= profile.nameSlots &&
                        index < work.names.rows.length;
        field.classList.toggle('ignored', ignored);
        setText($(`${id}-info`), ignored
          ? `Ignored: the game has ${profile.nameSlots} name slots.`
          : describeText(text, list, index));
        setItems(field.children[4] /* .shown */, 'span', text && !ignored ? text.shown : []);
        const warningList = $(`${id}-warnings`);
        const row = work[list].rows[index];
        const warnings = [...((row && scriptNotes.get(row)) || []).map((message) => ({ message, kind: 'script' })),
                          ...(warningsAt.get(`${list}-${index + 1}`) || [])];
        setItems(warningList, 'li', warnings.map((warning) => warning.message),
                 (item, i) => { item.dataset.kind = warnings[i].kind; });
        field.classList.toggle('warned', warningList.childElementCount > 0);
      }
    }
  }

  function showRoom(report) {
    const { used, available } = report.room;
    const rest = used <= available ? `${available - used} left` : `${used - available} over`;
    setText($('room-line'), `${used} of ${available} bytes, ${rest}`);
    document.body.classList.toggle('over', used > available);
    $('room-fill').style.width = `${Math.min(100, (100 * used) / Math.max(available, 1))}%`;
    // An empty page fits, but that is no news: it says what to do first instead.
    const empty = levelCount() === 0;
    $('verdict').classList.toggle('first-step', empty);
    setText($('verdict'), empty
      ? `No levels yet. To begin, open your lists (${profile.entryListFile} and ` +
        `${profile.nameListFile}) below or drop them on this page, or press "Add a level".`
      // The check's verdict counts the warnings above it in its own report; here they stand below.
      : report.verdict.replace(/( warnings?) above:/, '$1 below:'));

    $('shorten-first').hidden = report.shortenFirst.length === 0;
    setText($('shorten-over'), used > available ? `${used - available} bytes over` : '');
    const suggestions = report.shortenFirst.map((item) => {
      let text = `${where(item.list, item.line)}: frees ${item.frees} bytes`;
      if (item.alsoAt && item.alsoAt.length > 0) {
        text += ', with the same text at ' +
                item.alsoAt.map((other) => where(other.list, other.line)).join(', ');
      }
      return text;
    });
    setItems($('shorten-list'), 'li', suggestions, (li, i) => {
      const item = report.shortenFirst[i];
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'link';
      button.dataset.target = fieldId(item.list, item.line - 1);
      button.textContent = li.textContent;
      li.textContent = '';
      li.appendChild(button);
    });

    const wholeList = report.warnings.concat(report.notes || [])
      .filter((warning) => warning.line === null || warning.line === undefined);
    setItems($('list-warnings'), 'li', wholeList.map((warning) => warning.message));
  }

  function showFileNames() {
    $('save-script').textContent = `Save ${profile.patchScriptFile}`;
    $('save-entries').textContent = `Save ${profile.entryListFile}`;
    $('save-names').textContent = `Save ${profile.nameListFile}`;
    $('save-all').textContent = `Save all three (${profile.patchScriptFile}, ${profile.entryListFile}, ` +
                                `${profile.nameListFile})`;
  }

  /// Why "Save all" cannot act now, or ''.
  function whyNoSave() {
    const report = latest.report;
    // The check's verdict comes from the program's own run on these lists: it fits exactly
    // when the run completes the script.
    if (!report.fits) {
      return `The texts do not fit: ${report.room.used - report.room.available} bytes over. ` +
             `${profile.program} would stop with an incomplete script; shorten the texts first.`;
    }
    return '';
  }

  function showSave() {
    const report = latest.report;
    const reason = whyNoSave();
    // Not `disabled`: the controls stay in the Tab order, and say why they cannot act.
    for (const id of ['save-script', 'save-all']) {
      $(id).setAttribute('aria-disabled', reason ? 'true' : 'false');
      $(id).setAttribute('aria-describedby', 'save-reason');
    }
    setText($('save-reason'), reason);
  }

  function update() {
    document.body.dataset.pending = 'true';
    clearTimeout(reportAnnouncementTimer);
    if (busy) dirty = true;
    else request();
  }

  /// Resolves once the report shown is the one of the lists as they are now.
  function whenSettled() {
    if (document.body.dataset.pending === 'false') return Promise.resolve();
    return new Promise((resolve) => settledWaiters.push(resolve));
  }

  function showEpisode() {
    profile = lvltext.profile(work.episode);
    for (const radio of document.querySelectorAll('input[name="episode"]')) {
      radio.checked = Number(radio.value) === work.episode;
    }
    showFileNames();
  }

  /// Everything drawn again from the work, as after switching pieces.
  function redraw() {
    showEpisode();
    showRows();
    showHistory();
    update();
  }

  /// After a change of the work: it is kept, and the views follow, from the first row it touched.
  function changed(change, source) {
    piece.unstored = true;
    piece.changedAt = Date.now();
    piece.saved = false;
    savedFiles.clear();
    storeSoon();
    if (change.fields.some((f) => f.name === 'episode')) showEpisode();
    let first = Infinity;
    let last = 0;
    for (const s of change.splices) {
      first = Math.min(first, s.at);
      last = Math.max(last, s.removed.length === s.inserted.length ? s.at + s.inserted.length : Infinity);
    }
    if (change.fields.some((f) => f.name === 'levels')) last = Infinity;
    if (first === Infinity) first = levelCount();
    showRows(first, last, source);
    update();
  }

  // ---- editing ----

  function onInput(event) {
    const input = event.target;
    if (input.tagName !== 'INPUT' || !input.dataset.list) return;
    setRow(input.dataset.list, Number(input.dataset.index), TextBytes.encodeText(input.value), input, true);
  }

  /// The field `source` now holds `bytes`: typed (grouped with the keys before it) or pasted.
  function setRow(list, index, bytes, source, typed) {
    const rows = work[list].rows.slice();
    // An empty field past the end of its list adds no line.
    if (index >= rows.length && bytes.length === 0) return;
    if (index < rows.length && rows[index] !== null && sameBytes(rows[index], bytes)) return;
    const gaps = [];
    while (rows.length < index) {
      gaps.push(rows.length + 1);
      rows.push(null);
    }
    rows[index] = bytes;
    const id = fieldId(list, index);
    transact({ [list]: { rows } },
             { label: `${typed ? 'typing' : 'pasting'} in ${where(list, index + 1)}`, typing: typed ? id : null, focus: id },
             source);
    if (gaps.length > 0) {
      showMessages([`${where(list, index + 1)[0].toUpperCase()}${where(list, index + 1).slice(1)} ` +
                    `needs ${plural(gaps.length, 'empty line')} before it in the list: ` +
                    `level${gaps.length === 1 ? '' : 's'} ${gaps.join(', ')} will show an empty ` +
                    `${listTitle[list]} in the game instead of ${gaps.length === 1 ? 'its' : 'their'} own.`],
                   false, [wayBack()]);
    }
  }

  /// Pasted lines are joined by "_", the game's line break: a list line holds one text.
  function onPaste(event) {
    const input = event.target;
    if (input.tagName !== 'INPUT' || !input.dataset.list) return;
    const text = event.clipboardData.getData('text/plain');
    if (!/[\r\n]/.test(text)) return;
    event.preventDefault();
    const lines = text.replace(/(\r\n|\r|\n)$/, '').split(/\r\n|\r|\n/);
    input.setRangeText(lines.join('_'), input.selectionStart, input.selectionEnd, 'end');
    setRow(input.dataset.list, Number(input.dataset.index), TextBytes.encodeText(input.value), input, false);
    if (lines.length > 1) {
      showMessages([`Pasted ${lines.length} lines into ${where(input.dataset.list, Number(input.dataset.index) + 1)}, ` +
                    'joined by _, the game\'s line break.'], false, [wayBack()]);
    }
  }

  function addLevel() {
    const count = levelCount();
    transact({ levels: count + 1 }, { label: `adding level ${count + 1}`, focus: fieldId('entries', count) });
    $(fieldId('entries', count)).focus();
    showMessages([`Level ${count + 1} added.`], false, [wayBack()]);
  }

  /// A new level at `at`; the levels from there on move down one. A list that goes on past it
  /// gains an empty line there.
  function insertLevel(at) {
    const target = { levels: levelCount() + 1 };
    for (const list of listKinds) {
      const rows = work[list].rows;
      if (at < rows.length) target[list] = { rows: [...rows.slice(0, at), null, ...rows.slice(at)] };
    }
    const id = fieldId('entries', at);
    transact(target, { label: `inserting level ${at + 1}`, focus: id });
    $(id).focus();
    const moved = at + 1 < levelCount() ? `; levels ${at + 2} to ${levelCount()} moved down one` : '';
    showMessages([`Level ${at + 1} inserted${moved}.`], false, [wayBack()]);
  }

  function moveLevel(from, to) {
    if (to < 0 || to >= levelCount()) return;
    const target = {};
    for (const list of listKinds) {
      const rows = work[list].rows.slice();
      if (from >= rows.length && to >= rows.length) continue;
      while (rows.length <= Math.max(from, to)) rows.push(null);
      [rows[from], rows[to]] = [rows[to], rows[from]];
      target[list] = { rows };
    }
    const label = `moving level ${from + 1} ${to < from ? 'up' : 'down'}`;
    const button = to < from ? 'move-up' : 'move-down';
    const focus = $(`level-${to + 1}`).querySelector(`.${button}`);
    if (!transact(target, { label })) return;
    focus.focus();
    showMessages([`Level ${from + 1} moved ${to < from ? 'up' : 'down'} to level ${to + 1}; ` +
                  `level ${to + 1} is level ${from + 1} now.`], false, [wayBack()]);
  }

  function removeLevel(at) {
    const target = { levels: levelCount() - 1 };
    for (const list of listKinds) {
      const rows = work[list].rows;
      if (at < rows.length) target[list] = { rows: [...rows.slice(0, at), ...rows.slice(at + 1)] };
    }
    transact(target, { label: `removing level ${at + 1}` });
    const count = levelCount();
    if (count > 0) $(fieldId('entries', Math.min(at, count - 1))).focus();
    else $('add-level').focus();
    showMessages([at < count ? `Level ${at + 1} removed; the levels after it moved up one.`
                             : `Level ${at + 1} removed.`], false, [wayBack()]);
  }

  /// Where the work left for another piece is: listed to resume, or in the files it was saved to.
  function whereKept(what, saved) {
    return saved ? `The work you had (${what}) was saved since its last change.`
      : `The work you had (${what}) is kept under "Kept work".`;
  }

  function startEmpty() {
    if (isEmpty(work)) return;
    const what = describePiece({ episode: work.episode, levels: levelCount(), changedAt: piece.changedAt });
    const saved = piece.saved;
    startPiece(newId(), 'starting empty', null);
    showKept();
    showMessages([`Started empty. ${whereKept(what, saved)}`], false,
                 [wayBack()]);
  }

  function switchEpisode(episode) {
    if (episode === work.episode) return;
    transact({ episode }, { label: `switching to episode ${episode}` });
    showMessages([`Switched to episode ${episode}: the same levels now make ${profile.patchScriptFile} ` +
                  `for ${profile.program}.`], false, [wayBack()]);
  }

  // ---- files ----

  const signatures = [
    [[0x89, 0x50, 0x4e, 0x47], 'a PNG image'],
    [[0xff, 0xd8, 0xff], 'a JPEG image'],
    [[0x47, 0x49, 0x46, 0x38], 'a GIF image'],
    [[0x42, 0x4d], 'a BMP image'],
    [[0x25, 0x50, 0x44, 0x46], 'a PDF document'],
    [[0x50, 0x4b, 0x03, 0x04], 'a ZIP archive'],
    [[0x7f, 0x45, 0x4c, 0x46], 'a program'],
    [[0x4d, 0x5a], 'a program'],
  ];

  function sizeText(size) {
    if (size >= 1024 * 1024) return `${(size / (1024 * 1024)).toFixed(1)} MB`;
    if (size >= 1024) return `${(size / 1024).toFixed(1)} KB`;
    return `${size} bytes`;
  }

  /// Why these bytes are not a list, or '' when they can be one.
  function notAList(bytes) {
    for (const [signature, what] of signatures) {
      if (signature.every((byte, i) => bytes[i] === byte)) {
        // "BM" and "MZ" also begin ordinary words: a list holds no NUL bytes near its start.
        if (signature.length > 2 || bytes.subarray(0, 64).includes(0)) {
          return `it looks like ${what}, not a text list`;
        }
      }
    }
    let nulBytes = 0;
    for (const byte of bytes) if (byte === 0 && ++nulBytes > 16) break;
    if (nulBytes > 16) return 'it holds many NUL bytes: it looks like a binary file, not a text list';
    return '';
  }

  /// What the files are: the episode whose lists they hold and the file of each list, or else
  /// the episode whose patch script they hold and that script. A script beside lists is left
  /// alone (`scripts`): the lists are what it is made from. Every kind of file the page opens is
  /// told apart here.
  function sortFiles(files) {
    const names = files.map((file) => file.name);
    const found = {};
    for (const episode of [6, 5]) {
      const wanted = lvltext.profile(episode);
      found[episode] = {
        entries: lvltext.findListName(names, wanted.entryListFile),
        names: lvltext.findListName(names, wanted.nameListFile),
        script: lvltext.findListName(names, wanted.patchScriptFile),
      };
    }
    const fileNamed = (name) => files[names.indexOf(name)];
    const has = (episode) => found[episode].entries || found[episode].names;
    let episode = has(6) ? 6 : has(5) ? 5 : 0;
    const lists = {};
    let script = null;
    if (episode) {
      for (const list of listKinds) if (found[episode][list]) lists[list] = fileNamed(found[episode][list]);
    } else {
      episode = found[6].script ? 6 : found[5].script ? 5 : 0;
      if (episode) script = fileNamed(found[episode].script);
    }
    const used = new Set([...Object.values(lists), script]);
    const scripts = episode && !script ? [fileNamed(found[episode].script)].filter(Boolean) : [];
    return { episode, lists, script, scripts, others: files.filter((file) => !used.has(file) && !scripts.includes(file)) };
  }

  /// Opens files chosen, dropped or found in a folder. Nothing open is lost: lists of another
  /// episode start a piece of their own, a list of this one replaces only its own list, a
  /// script starts a piece of its own, and each can be undone.
  async function openFiles(files) {
    files = Array.from(files);
    if (files.length === 0) return false;
    const { episode, lists, script, scripts, others } = sortFiles(files);
    if (episode === 0) {
      showMessages([`${files.map((file) => file.name).join(', ')}: not a list or a patch script of either ` +
                    'episode. The lists are called 6ENTER.TXT and 6NAMES.TXT (episode 6) or 5ENTER.TXT and ' +
                    '5NAMES.TXT (episode 5), the scripts Q6PATCHFILE.TXT and Q5PATCHFILE.TXT, in any case.'], true);
      return false;
    }
    if (script) return openScript(script, episode, others);
    const wanted = lvltext.profile(episode);
    const messages = [];
    const loaded = {};
    let failed = false;
    for (const list of listKinds) {
      const file = lists[list];
      if (!file) continue;
      const name = file.name;
      if (file.size > largestListFile) {
        messages.push(`${name} is ${sizeText(file.size)}, far more than a list of level texts: ` +
                      'not opened. Is it the right file?');
        failed = true;
        continue;
      }
      const bytes = new Uint8Array(await file.arrayBuffer());
      const why = notAList(bytes);
      if (why) {
        messages.push(`${name}: ${why}. Not opened.`);
        failed = true;
        continue;
      }
      const reading = lvltext.readList(bytes);
      if (reading.lines.length > mostListLines) {
        messages.push(`${name} holds ${reading.lines.length} lines, one per level: far more ` +
                      'than a game has levels. Not opened. Is it the right file?');
        failed = true;
        continue;
      }
      loaded[list] = { rows: reading.lines, original: { bytes, rows: reading.lines } };
      const standard = list === 'entries' ? wanted.entryListFile : wanted.nameListFile;
      messages.push(`Opened ${name} as ${standard}: ${plural(reading.lines.length, 'line')}.`);
    }
    if (scripts.length > 0) {
      messages.push(`Left alone: ${scripts[0].name}. The lists beside it are what it is made from, so the ` +
                    'lists are opened; open the script alone to edit the levels it sets.');
    }
    leftAlone(others, episode, messages);
    const opened = Object.keys(loaded);
    if (opened.length === 0) {
      showMessages(messages, failed);
      return false;
    }
    const label = `opening ${opened.map((list) => lists[list].name).join(' and ')}`;
    if (isEmpty(work) || episode !== work.episode) {
      const kept = openAsPiece(episode, loaded, label);
      if (kept) messages.push(`These are lists of episode ${episode}: they start a piece of work of their own. ${kept}`);
    } else {
      for (const list of opened) {
        const had = work[list].rows;
        if (had.length === 0) continue;
        const file = list === 'entries' ? wanted.entryListFile : wanted.nameListFile;
        const kept = work[list].original && sameRows(had, work[list].original.rows)
          ? 'as opened' : 'with your edits';
        messages.push(`It replaced the ${plural(had.length, 'line')} of ${file} you had (${kept}).`);
      }
      transact({ levels: 0, ...loaded }, { label });
    }
    showMessages(messages, failed, [wayBack()]);
    return true;
  }

  function leftAlone(others, episode, messages) {
    if (others.length > 0) {
      messages.push(`Left alone, not a list of episode ${episode}: ${others.map((file) => file.name).join(', ')}.`);
    }
  }

  /// Makes `target` (the rows of either list) a piece of work of its own, as one step; the work
  /// open is kept. What to say of where that work is, or '' when there was none.
  function openAsPiece(episode, target, label) {
    if (isEmpty(work)) {
      transact({ episode, levels: 0, ...target }, { label });
      return '';
    }
    const what = describePiece({ episode: work.episode, levels: levelCount(), changedAt: piece.changedAt });
    const saved = piece.saved;
    // The new piece starts as switchTo makes it: empty, in this piece's episode.
    const before = work;
    work = emptyWork(work.episode);
    const change = changeTo({ episode, ...target });
    work = before;
    startPiece(newId(), label, change);
    showKept();
    return whereKept(what, saved);
  }

  // What a script could not give, beside the row of the level it concerns: kept by the row's
  // bytes (a row moved keeps them; a row typed over is a new one, the user's own text).
  const scriptNotes = new WeakMap();

  function lineCount(bytes) {
    let lines = 0;
    for (const byte of bytes) if (byte === 0x0a) lines++;
    return lines + (bytes.length > 0 && bytes[bytes.length - 1] !== 0x0a ? 1 : 0);
  }

  function scriptPlace(name, problem) {
    return problem.line === 0 ? name : `${name} line ${problem.line}, column ${problem.column}`;
  }

  /// Opens a patch script as a piece of work of its own: the levels it sets become rows, as the
  /// lists lvltext-lists writes from it. A script that cannot be read opens nothing.
  async function openScript(file, episode, others) {
    const name = file.name;
    const wanted = lvltext.profile(episode);
    const messages = [];
    leftAlone(others, episode, messages);
    if (file.size > largestScriptFile) {
      showMessages([`${name} is ${sizeText(file.size)}, far more than any patch script of level texts: ` +
                    'not opened. Is it the right file?', ...messages], true);
      return false;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    const read = JSON.parse(lvltext.readScript(bytes, episode));
    // A script that ends before its "%end" is what a program leaves when the texts did not fit:
    // what it sets is still worth editing.
    const lines = lineCount(bytes);
    const unended = (problem) => !read.ended && problem.line > lines;
    const blocking = read.problems.filter((problem) => problem.fatal && problem.level === null && !unended(problem));
    if (blocking.length > 0 || (read.entries.length === 0 && read.names.length === 0)) {
      const why = blocking.length > 0 ? blocking : read.problems;
      showMessages([`${name} was not opened: ${blocking.length > 0 ? `it cannot be read as the patch script of ` +
                     `episode ${episode}` : 'it sets no level\'s entry text or name'}.`,
                    ...why.map((problem) => `${scriptPlace(name, problem)}: ${problem.what}.`), ...messages], true);
      return false;
    }
    const target = {};
    for (const list of listKinds) {
      target[list] = { rows: read[list].map((level) => (level.scriptLine === null ? null : TextBytes.fromHex(level.hex))) };
    }
    // Each problem and note stands beside its level's row; one of no level, or of a level the
    // lists do not reach, is told here.
    const told = [];
    const beside = (list, level, text) => {
      const rows = target[list].rows;
      if (level > rows.length) {
        told.push(`Level ${level}'s ${listTitle[list]}: ${text}`);
        return;
      }
      if (rows[level - 1] === null) rows[level - 1] = new Uint8Array(0);
      const row = rows[level - 1];
      if (!scriptNotes.has(row)) scriptNotes.set(row, []);
      scriptNotes.get(row).push(text);
    };
    for (const problem of read.problems) {
      const text = `${scriptPlace(name, problem)}: ${problem.what}.`;
      if (problem.level === null) told.push(text);
      else beside(problem.list, problem.level, text);
    }
    for (const note of read.notes) {
      // A slot the script does not set is a line the list holds only to reach a later one; the
      // page says so beside it already.
      if (read[note.list][note.level - 1] && read[note.list][note.level - 1].scriptLine === null) continue;
      for (let level = note.level; level <= note.lastLevel; level++) beside(note.list, level, `From ${name}: ${note.what}.`);
    }
    const kept = openAsPiece(episode, target, `opening ${name}`);
    const count = Math.max(target.entries.rows.length, target.names.rows.length);
    messages.unshift(`Opened ${name} as ${wanted.patchScriptFile}: ${plural(count, 'level')} ` +
                     `(${plural(read.entries.length, 'entry text line')}, ${plural(read.names.length, 'name line')}), ` +
                     `a piece of work of its own.${kept ? ` ${kept}` : ''}`);
    showMessages([...messages, ...told], false, [wayBack()]);
    return true;
  }

  // A folder opened with the browser's directory picker (where there is one): the lists are read
  // from it and saved back into it. Each file's size and time as last read or written tell
  // whether it changed on disk meanwhile.
  let folder = null;

  async function openFolder() {
    let directory;
    try {
      directory = await window.showDirectoryPicker({ mode: 'readwrite' });
    } catch (error) {
      return; // the user closed the picker
    }
    const handles = new Map();
    for await (const [name, handle] of directory.entries()) if (handle.kind === 'file') handles.set(name, handle);
    const files = [];
    const seen = new Map();
    for (const handle of handles.values()) {
      const file = await handle.getFile();
      files.push(file);
      seen.set(file.name, { size: file.size, lastModified: file.lastModified });
    }
    folder = { directory, seen };
    $('folder-name').textContent = `Saving into the folder ${directory.name}.`;
    const { episode } = sortFiles(files);
    if (episode === 0) {
      showMessages([`The folder ${directory.name} holds no list or patch script of either episode; the ` +
                    'lists and the script will be saved into it.']);
      return;
    }
    await openFiles(files.filter((file) => sortFiles([file]).episode === episode));
  }

  /// Writes the files into the open folder, asking before it replaces one that changed on disk
  /// since it was read or written here. The names written.
  async function saveIntoFolder(files) {
    const names = [];
    const existing = [];
    for await (const [name, handle] of folder.directory.entries()) if (handle.kind === 'file') existing.push(name);
    for (const { name, bytes } of files) {
      // A list is written over the file the programs would read, whatever its case.
      const onDisk = lvltext.findListName(existing, name) || name;
      const handle = await folder.directory.getFileHandle(onDisk, { create: true });
      const now = await handle.getFile();
      const before = folder.seen.get(onDisk);
      const changedMeanwhile = existing.includes(onDisk) &&
        (!before || before.size !== now.size || before.lastModified !== now.lastModified);
      if (changedMeanwhile && before !== undefined &&
          !window.confirm(`${onDisk} changed on disk since it was opened here. Replace it with the page's?`)) {
        continue;
      }
      if (changedMeanwhile && before === undefined && !/PATCHFILE/i.test(name) &&
          !window.confirm(`${onDisk} is already in the folder and was not opened here. Replace it?`)) {
        continue;
      }
      const writable = await handle.createWritable();
      await writable.write(bytes);
      await writable.close();
      const written = await handle.getFile();
      folder.seen.set(onDisk, { size: written.size, lastModified: written.lastModified });
      names.push(onDisk);
    }
    return names;
  }

  function download(bytes, name) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  // Files saved since the last change: once the script and both lists are, the work is saved.
  const savedFiles = new Set();

  function noteSaved(names) {
    for (const name of names) savedFiles.add(name);
    if ([profile.patchScriptFile, profile.entryListFile, profile.nameListFile].every((name) => savedFiles.has(name))) {
      piece.saved = true;
      piece.unstored = true;
      storeNow();
    }
  }

  /// An empty page replaces real lists with empty ones only when the user says so.
  function emptyListConfirmed(list) {
    if (!isEmpty(work)) return true;
    const name = list === 'entries' ? profile.entryListFile : profile.nameListFile;
    return window.confirm(`There are no ${listTitle[list]}s: ${name} would be saved empty, and would ` +
                          `replace a ${name} you have with an empty list. Save it anyway?`);
  }

  async function saveAll() {
    const reason = whyNoSave();
    if (reason) {
      showMessages([reason], true);
      return;
    }
    if (isEmpty(work) && !window.confirm(
      `There are no levels: ${profile.entryListFile} and ${profile.nameListFile} would be saved ` +
      `empty, and ${profile.patchScriptFile} would change no text. They would replace the ones ` +
      'you have. Save them anyway?')) {
      showMessages(['Nothing was saved.']);
      return;
    }
    const files = [{ name: profile.patchScriptFile, bytes: script() }];
    for (const list of listKinds) {
      files.push({ name: list === 'entries' ? profile.entryListFile : profile.nameListFile, bytes: listBytes(list) });
    }
    let names;
    if (folder) {
      names = await saveIntoFolder(files);
    } else {
      names = files.map((file) => file.name);
      for (const file of files) download(file.bytes, file.name);
    }
    noteSaved(names);
    const where = folder ? `into the folder ${folder.directory.name}` : 'as downloads';
    showMessages([names.length > 0 ? `Saved ${names.join(', ')} ${where}.` : 'Nothing was saved.']);
  }

  function saveList(list) {
    if (!emptyListConfirmed(list)) return;
    const name = list === 'entries' ? profile.entryListFile : profile.nameListFile;
    download(listBytes(list), name);
    noteSaved([name]);
  }

  // ---- start ----

  function isField(element) {
    return element && element.tagName === 'INPUT' && element.type === 'text';
  }

  function onKey(event) {
    if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
    const key = event.key.toLowerCase();
    // One history for the whole page: typing in a field is part of it, so its undo is the page's.
    if (key === 'z' && !event.shiftKey) {
      event.preventDefault();
      undo();
    } else if ((key === 'z' && event.shiftKey) || key === 'y') {
      event.preventDefault();
      redo();
    }
  }

  function connect() {
    window.addEventListener('pagehide', storeNow);
    document.addEventListener('visibilitychange', () => { if (document.hidden) storeNow(); });
    document.addEventListener('keydown', onKey);
    // The browser's own Undo (from a field's menu) is the page's too.
    document.addEventListener('beforeinput', (event) => {
      if (!isField(event.target)) return;
      if (event.inputType === 'historyUndo' || event.inputType === 'historyRedo') {
        event.preventDefault();
        if (event.inputType === 'historyUndo') undo();
        else redo();
      }
    });
    $('level-list').addEventListener('input', onInput);
    $('level-list').addEventListener('paste', onPaste);
    $('level-list').addEventListener('click', (event) => {
      const button = event.target.closest('button[data-action]');
      if (!button) return;
      const index = Number(button.dataset.index);
      const action = button.dataset.action;
      if (action === 'insert-before') insertLevel(index);
      else if (action === 'insert-after') insertLevel(index + 1);
      else if (action === 'move-up') moveLevel(index, index - 1);
      else if (action === 'move-down') moveLevel(index, index + 1);
      else if (action === 'remove') removeLevel(index);
    });
    $('kept-list').addEventListener('click', (event) => {
      const button = event.target.closest('button[data-action]');
      if (!button) return;
      if (button.dataset.action === 'resume') resume(button.dataset.piece);
      else discard(button.dataset.piece);
    });
    $('shorten-list').addEventListener('click', (event) => {
      const target = event.target.dataset.target && $(event.target.dataset.target);
      if (target) target.focus();
    });
    $('open-files').addEventListener('change', async (event) => {
      await openFiles(event.target.files);
      event.target.value = '';
    });
    if (typeof window.showDirectoryPicker === 'function') {
      $('open-folder').hidden = false;
      $('open-folder').addEventListener('click', openFolder);
    }
    $('undo').addEventListener('click', undo);
    $('redo').addEventListener('click', redo);
    $('start-empty').addEventListener('click', startEmpty);
    $('add-level').addEventListener('click', addLevel);
    for (const radio of document.querySelectorAll('input[name="episode"]')) {
      radio.addEventListener('change', () => switchEpisode(Number(radio.value)));
    }
    $('save-all').addEventListener('click', saveAll);
    $('save-script').addEventListener('click', () => {
      const reason = whyNoSave();
      if (reason) {
        showMessages([reason], true);
        return;
      }
      const bytes = script();
      if (bytes) {
        download(bytes, profile.patchScriptFile);
        noteSaved([profile.patchScriptFile]);
      }
    });
    $('save-entries').addEventListener('click', () => saveList('entries'));
    $('save-names').addEventListener('click', () => saveList('names'));
    document.addEventListener('dragover', (event) => {
      event.preventDefault();
      document.body.classList.add('dragging');
    });
    document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
    document.addEventListener('drop', (event) => {
      event.preventDefault();
      document.body.classList.remove('dragging');
      openFiles(event.dataTransfer.files);
    });
    connectTabs();
  }

  // The compiled code is kept as text in the page, for the worker; here it runs as a script.
  const code = document.createElement('script');
  code.textContent = $('module-source').textContent;
  document.head.appendChild(code);
  startWorker();
  createLvltextModule().then((module) => {
    lvltext = module;
    connect();
    showEpisode();
    restore();
    redraw();
    showKept();
    document.body.dataset.ready = 'true';
  });

  // For the tests and the benchmark.
  window.lvltextPage = {
    work: () => work, latest: () => latest, whenSettled, checksInWorker: () => worker !== null,
    pieceId: () => piece.id, storeNow,
  };
})();
