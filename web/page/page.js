'use strict';
// The page: the commands a modder gives (typing, levels, opening, saving, undo), each made a
// transaction of the work and a step of its history, and the glue between the units: the work
// (work.js, history.js), the pieces kept in the browser (pieces.js), the files (files.js) and the
// view (view.js). Every change asks the check's report of the programs' own code (compiled in
// lvltext_module.js, run in a worker); saving asks the same code for the program's script and
// the list files.

(() => {
  const { listKinds, emptyWork, isEmpty, sameBytes, sameRows, invert, isNoChange, touched, joined } = PageWork;
  const { plural, listTitle, leftAlone } = PageFiles;
  const { describePiece } = PagePieces;
  const $ = (id) => document.getElementById(id);

  let lvltext = null;
  let profile = null;
  let files = null;

  let work = emptyWork(6);
  let latest = { report: null };
  const levelCount = () => PageWork.levelCount(work);
  const apply = (change) => PageWork.apply(work, change);
  const changeTo = (target) => PageWork.changeTo(work, target);

  const view = PageView.create({ work: () => work, profile: () => profile });
  const { showMessages, showRows, fieldId, where } = view;

  // ---- transactions and the history ----

  const history = PageHistory.create();

  function record(entry) {
    history.record(entry);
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

  /// Undoes or redoes `entry`; what more there is to say of it, or ''.
  function replay(entry, forward) {
    if (entry.change) {
      const change = forward ? entry.change : invert(entry.change);
      apply(change);
      changed(change, null);
    }
    const said = entry.undo ? (forward ? entry.redo : entry.undo)() : '';
    if (entry.focus) {
      const target = $(entry.focus);
      if (target) {
        target.focus();
        if (target.setSelectionRange) target.setSelectionRange(target.value.length, target.value.length);
      }
    }
    return said || '';
  }

  /// What to say when the oldest change kept has been undone, or ''.
  function oldestKept() {
    return history.forgotten() && !history.last() ? ` That was the oldest change kept: ${history.forgotten()}.` : '';
  }

  /// Undoes the last change, or, `forward`, redoes the last one undone.
  function step(forward) {
    const entry = history.take(forward);
    if (!entry) {
      if (!forward && history.forgotten()) {
        showMessages([`Nothing older to undo: ${history.forgotten()}.`]);
      }
      return;
    }
    const said = replay(entry, forward);
    history.seal();
    showHistory();
    showMessages([`${forward ? 'Redone' : 'Undone'}: ${entry.label}.${said ? ` ${said}` : ''}${forward ? '' : oldestKept()}`], false,
                 [forward ? wayBack() : wayForward(entry)]);
  }

  /// Puts focus where `entry` changed the work, after a button beside a message undid or redid
  /// it: the message, button and all, is replaced by the next, and focus would fall to the page's
  /// body. The field typed in, else the first level whose rows changed, else the last level when
  /// levels were added or taken away at the end, else the first; "Add a level" when none is left.
  function focusChanged(entry) {
    const count = levelCount();
    let target = entry.focus ? $(entry.focus) : null;
    const change = entry.change;
    if (!target && count > 0) {
      const first = change ? change.splices.reduce((best, s) => (s.at < best.at ? s : best), { at: Infinity }) : {};
      if (first.at !== undefined && first.at !== Infinity) target = $(fieldId(first.list, Math.min(first.at, count - 1)));
      else if (change && change.fields.some((f) => f.name === 'levels')) target = $(fieldId('entries', count - 1));
      else target = $(fieldId('entries', 0));
    }
    if (!target) target = $('add-level');
    target.focus();
    if (target.setSelectionRange) target.setSelectionRange(target.value.length, target.value.length);
  }

  function undo() {
    step(false);
  }

  function redo() {
    step(true);
  }

  /// The button beside a message that takes back the change it tells of: the newest change.
  function wayBack() {
    const entry = history.last();
    return entry ? {
      label: 'Undo', name: `Undo ${entry.label}`,
      run: () => { if (takeBack(entry)) focusChanged(entry); },
    } : null;
  }

  /// The button beside "Undone: ..." that redoes `entry`, while it is the next to redo.
  function wayForward(entry) {
    return {
      label: 'Redo', name: `Redo ${entry.label}`,
      run: () => {
        if (history.next() === entry) {
          redo();
          focusChanged(entry);
        } else {
          showMessages([`${entry.label[0].toUpperCase()}${entry.label.slice(1)} can no longer be redone: ` +
                        'changes made since took its place in the history.']);
        }
      },
    };
  }

  /// Takes back `entry`, the change a message tells of, and that change alone where the changes
  /// made since do not depend on it; where they do, asks first, naming them. True when it changed
  /// the work.
  function takeBack(entry) {
    if (history.last() === entry) {
      undo();
      return true;
    }
    const what = `${entry.label[0].toUpperCase()}${entry.label.slice(1)}`;
    if (!history.isDone(entry)) {
      showMessages([`${what} is not among the changes done: it was undone already, or is older than ` +
                    `the last ${PageHistory.mostEntries} changes the page keeps.`]);
      return false;
    }
    const later = history.laterThan(entry);
    if (entry.change && later.every((made) => made.change)) {
      const back = PageMerge.takeBackAlone(work, entry.change, later.map((made) => made.change));
      if (back && isNoChange(back)) {
        showMessages([`${what} was undone already by the changes made since.`]);
        return false;
      }
      if (back) {
        commit(back, { label: `undoing ${entry.label}`, focus: entry.focus }, null);
        const undoing = history.last();
        const kept = plural(later.length, 'change');
        showMessages([`Undone: ${entry.label}. The ${kept} made since ${later.length === 1 ? 'stays' : 'stay'}.`],
                     false, [{ label: 'Redo', name: `Redo ${entry.label}`, run: () => { if (takeBack(undoing)) focusChanged(entry); } }]);
        return true;
      }
    }
    // The later changes need this one: they go too, once the modder says so.
    const count = later.length;
    const labels = later.map((made) => made.label);
    showMessages([count === 1 ? `The change made since builds on ${entry.label}: undoing it also undoes ${labels[0]}.`
      : `Changes made since build on ${entry.label}: undoing it also undoes the ${count} changes made since ` +
        `(${labels.join('; ')}).`], false, [
      { label: `Undo all ${count + 1}`, name: `Undo ${entry.label} and the ${plural(count, 'change')} since`,
        run: () => {
          while (history.isDone(entry)) undo();
          focusChanged(entry);
        } },
      { label: 'Keep them', name: 'Keep the changes: undo nothing', run: () => showMessages(['Nothing was undone.']) },
    ]);
    return false;
  }

  function showHistory() {
    view.showHistory(history.last(), history.next(), history.forgotten() && `nothing older kept (${history.forgotten()})`);
  }

  // ---- pieces of work, kept in this browser, and the tabs ----

  // The browser's storages, looked up at each use: where storage is turned off, even looking
  // them up throws, and the page still works without keeping anything.
  const storageOf = (get) => ({
    getItem: (key) => get().getItem(key),
    setItem: (key, value) => get().setItem(key, value),
    removeItem: (key) => get().removeItem(key),
  });
  let keeper = null;
  let tabs = null;
  const storeDelay = 300;
  let storeTimer = null;

  function storeSoon() {
    if (storeTimer === null) storeTimer = setTimeout(storeNow, storeDelay);
  }

  // Whether the last write to the browser's storage failed: said once, and again once a write
  // succeeds.
  let storeFailed = false;

  function storeNow() {
    clearTimeout(storeTimer);
    storeTimer = null;
    try {
      const { forked } = keeper.store(work);
      if (forked) {
        tabs.announce();
        showMessages(['This work was also changed in another tab. Both are kept: this tab\'s ' +
                      'changes now make a piece of their own, and the other tab\'s are under ' +
                      '"Kept work".'], false);
        showKept();
      }
      if (storeFailed) {
        storeFailed = false;
        showMessages(['Your work is kept in this browser\'s storage again, with every change made meanwhile.']);
      }
    } catch (error) {
      if (storeFailed) return;
      storeFailed = true;
      showMessages([`Your work could not be kept in this browser's storage (${error.message}). This tab ` +
                    'stays on it and keeps it again with your next change, once there is room; until ' +
                    'then a reload or closing the page loses what was not kept: save the lists.'], true);
    }
  }

  /// Makes piece `id` this tab's work, as stored (empty, in `episode`, when it is not); the
  /// views follow.
  function switchTo(id, episode = work.episode) {
    storeNow();
    const taken = keeper.take(id, episode);
    work = taken.work;
    if (tabs) tabs.announce();
    redraw();
    return taken.stored;
  }

  /// A step into another piece of work, this one kept; `change`, if given, fills the new piece.
  function startPiece(id, label, change) {
    const from = keeper.piece.id;
    // An empty piece is not kept: going back to it gives back the episode it was in.
    const fromEpisode = work.episode;
    storeNow();
    const entry = {
      label, time: Date.now(),
      undo: () => {
        if (change) {
          apply(invert(change));
          changed(invert(change), null);
        }
        storeNow();
        switchTo(from, fromEpisode);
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

  function restore() {
    const legacy = keeper.adoptLegacy();
    const id = keeper.tabPiece() || legacy;
    const stored = id ? switchTo(id) : null;
    if (!id) tabs.announce();
    if (stored && !isEmpty(stored.work)) {
      const what = describePiece({ episode: work.episode, levels: levelCount(), changedAt: keeper.piece.changedAt });
      showMessages([`Restored your work: ${what}. ` +
                    (keeper.piece.saved ? 'It was saved since its last change.' : 'It was not saved since its last change.')]);
      return;
    }
    // A new tab starts with nothing of its own, and says where the work kept from before is.
    showKept((unsaved) => {
      if (unsaved === 0) return;
      showMessages([`${unsaved === 1 ? 'Work kept from before, not saved, is' : `${unsaved} pieces of work kept ` +
                    'from before, not saved, are'} listed under "Kept work", to resume or discard.`]);
    });
  }

  // The list of kept work as last drawn, or being drawn, and who waits to be told its length.
  let keptShown = Promise.resolve();
  let keptTold = null;

  /// The work that is kept and not saved, other than this tab's and those other open tabs work
  /// on: to resume or discard. `told`, if given, is called with how many there are, once drawn
  /// (by this call or a later one).
  function showKept(told) {
    if (told) keptTold = told;
    const drawing = tabs.openElsewhere().then((open) => {
      if (keptShown !== drawing) return;
      const index = keeper.readIndex();
      const kept = keeper.keptIds().filter((id) => !open.has(id));
      view.showKept(kept.map((id) => ({ id, what: describePiece(index[id]) })));
      if (keptTold) keptTold(kept.length);
      keptTold = null;
    });
    keptShown = drawing;
  }

  function resume(id) {
    const index = keeper.readIndex();
    if (!index[id]) return;
    const what = describePiece(index[id]);
    const left = isEmpty(work) || keeper.piece.saved ? '' : ' The work you had here is kept under "Kept work".';
    startPiece(id, 'resuming kept work', null);
    showMessages([`Resumed the kept work: ${what}.${left}`], false, [wayBack()]);
  }

  function discard(id) {
    // Drawn anew once done: until then the list is not settled.
    keptShown = discardUnlessOpen(id);
  }

  async function discardUnlessOpen(id) {
    const index = keeper.readIndex();
    if (!index[id]) return;
    const what = describePiece(index[id]);
    if ((await tabs.openElsewhere()).has(id)) {
      showMessages([`The work (${what}) is open in another tab now: it was not discarded. ` +
                    'Close that tab first, or discard its work there by starting empty.'], true);
      showKept();
      return;
    }
    const dropped = keeper.drop(id);
    record({
      label: 'discarding kept work', time: Date.now(),
      undo: () => {
        const keptAs = dropped.restore();
        showKept();
        return keptAs === id ? '' : 'The work is back under "Kept work" as a piece of its own: newer work ' +
          'was kept in its place since, and stays.';
      },
      redo: () => {
        dropped.remove();
        showKept();
      },
    });
    showKept();
    showMessages([`Discarded the kept work: ${what}.`], false, [wayBack()]);
  }

  function sameWorkElsewhere() {
    showMessages(['This work is open in another tab too. Each tab keeps its own changes: ' +
                  'neither writes over newer work from the other.']);
  }

  /// A piece written by another tab is shown here as written there, unless this tab changed it
  /// too.
  function onStorage(event) {
    if (keeper.isIndexKey(event.key)) showKept();
    const stored = keeper.newerElsewhere(event.key, event.newValue);
    if (!stored) return;
    // This tab's own changes of this piece stay in its history, newest first, as long as undoing
    // them takes back nothing the other tab changed. Steps from another piece, and the changes
    // before them, stay as they are once all changes of this piece are kept.
    const entries = history.doneEntries();
    let first = entries.length;
    while (first > 0 && entries[first - 1].change) first--;
    const carried = PageMerge.carryOver(work, stored.work, entries.slice(first).map((entry) => entry.change));
    const kept = [...(carried.length === entries.length - first ? entries.slice(0, first) : []),
                  ...entries.slice(entries.length - carried.length)
                    .map((entry, i) => ({ ...entry, change: carried[i], time: -Infinity }))];
    const dropped = entries.length - kept.length;
    history.replace(kept, dropped > 0 ? 'older changes here went when another tab changed this work' : history.forgotten());
    work = stored.work;
    showHistory();
    redraw();
    const told = dropped === 0 ? (kept.length > 0 ? ' Your changes here can still be undone.' : '')
      : kept.length > 0 ? ` Your latest ${kept.length === 1 ? 'change' : `${kept.length} changes`} here can still be undone, older ones no ` +
        'longer: undoing them would take back what the other tab changed.'
        : ' The history of changes here starts anew from it: undoing yours would take back what the ' +
          'other tab changed.';
    showMessages([`This work was changed in another tab: it is shown here as changed there.${told}`]);
  }

  function connectTabs() {
    let channel = null;
    try {
      channel = new BroadcastChannel('lvltext');
    } catch (error) {
      channel = null;
    }
    let locks = null;
    try {
      locks = navigator.locks || null;
    } catch (error) {
      locks = null;
    }
    tabs = PagePieces.connectTabs(channel, () => keeper.piece.id, sameWorkElsewhere, locks, () => showKept());
    window.addEventListener('storage', onStorage);
  }

  // ---- talking to the programs' code ----

  // The check runs in a worker when the browser allows one, else here. One request at a time:
  // edits made meanwhile are checked together once the answer is in. A second worker works out
  // the room's figures alone, a fraction of the check's work: on a long list, a key's figures
  // are shown long before the check's report of it. Each answer is of the lists at a count of
  // changes, so that no figure is shown over a newer one.
  let worker = null;
  let busy = false;
  let dirty = false;
  let settledWaiters = [];
  let roomWorker = null;
  let roomBusy = false;
  let roomDirty = false;
  let changeCount = 0;
  let reportOf = 0;
  let figuresOf = 0;
  let figuresWaiters = [];

  /// The room's figures shown are those of change `at`.
  function figuresShown(at) {
    figuresOf = at;
    if (figuresOf < changeCount) return;
    for (const resolve of figuresWaiters) resolve();
    figuresWaiters = [];
  }

  /// Resolves once the room's figures shown are those of the lists as they are now.
  function whenFiguresShown() {
    if (figuresOf >= changeCount) return Promise.resolve();
    return new Promise((resolve) => figuresWaiters.push(resolve));
  }

  function lists() {
    return { episode: work.episode, entries: joined(work.entries.rows), names: joined(work.names.rows) };
  }

  function request() {
    const message = lists();
    reportOf = changeCount;
    if (worker) {
      busy = true;
      worker.postMessage(message);
    } else {
      answered(lvltext.report(message.episode, message.entries, message.names));
    }
  }

  function requestRoom() {
    if (!roomWorker) return;
    roomBusy = true;
    roomWorker.postMessage({ ...lists(), only: 'room', at: changeCount });
  }

  function roomAnswered({ room, at }) {
    roomBusy = false;
    if (at > figuresOf) {
      view.showRoomFigures(room);
      figuresShown(at);
    }
    if (roomDirty) {
      roomDirty = false;
      requestRoom();
    }
  }

  function answered(json) {
    busy = false;
    latest = { report: JSON.parse(json).episodes[0] };
    const newest = reportOf >= figuresOf;
    view.showReport(latest.report, whyNoSave(), newest);
    if (newest) figuresShown(reportOf);
    if (dirty) {
      dirty = false;
      request();
      return;
    }
    document.body.dataset.pending = 'false';
    view.reportSettled();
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
      roomWorker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
      roomWorker.onmessage = (event) => roomAnswered(event.data);
      roomWorker.onerror = () => {
        // The figures come with the report from now on.
        roomWorker = null;
        roomBusy = false;
      };
    } catch (error) {
      worker = null;
      roomWorker = null;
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

  function update() {
    changeCount += 1;
    document.body.dataset.pending = 'true';
    view.holdReportAnnouncement();
    if (busy) dirty = true;
    else request();
    if (roomBusy) roomDirty = true;
    else requestRoom();
  }

  /// Resolves once the report shown is the one of the lists as they are now, and the kept work
  /// listed is what storage and the other tabs hold now.
  function whenSettled() {
    const kept = keptShown;
    const report = document.body.dataset.pending === 'false' ? Promise.resolve()
      : new Promise((resolve) => settledWaiters.push(resolve));
    return Promise.all([report, kept]).then(() => (keptShown === kept ? undefined : whenSettled()));
  }

  function showEpisode() {
    profile = lvltext.profile(work.episode);
    view.showEpisode();
  }

  /// Everything drawn again from the work, as after switching pieces.
  function redraw() {
    showFolder();
    showEpisode();
    showRows();
    showHistory();
    update();
  }

  /// After a change of the work: it is kept, and the views follow, from the first row it touched.
  function changed(change, source) {
    keeper.piece.unstored = true;
    keeper.piece.changedAt = Date.now();
    keeper.piece.saved = false;
    savedFiles.clear();
    storeSoon();
    if (change.fields.some((f) => f.name === 'episode')) showEpisode();
    const { first, last } = touched(work, change);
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

  /// Whether one more level may be made: the page opens no list of more levels, so it makes none.
  function roomForLevel() {
    if (levelCount() < PageFiles.mostLevels) return true;
    showMessages([`The page holds up to ${PageFiles.count(PageFiles.mostLevels)} levels: no level was added.`], true);
    return false;
  }

  function addLevel() {
    if (!roomForLevel()) return;
    const count = levelCount();
    transact({ levels: count + 1 }, { label: `adding level ${count + 1}`, focus: fieldId('entries', count) });
    $(fieldId('entries', count)).focus();
    showMessages([`Level ${count + 1} added.`], false, [wayBack()]);
  }

  /// A new level at `at`; the levels from there on move down one. A list that goes on past it
  /// gains an empty line there.
  function insertLevel(at) {
    if (!roomForLevel()) return;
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
    const what = describePiece({ episode: work.episode, levels: levelCount(), changedAt: keeper.piece.changedAt });
    const saved = keeper.piece.saved;
    startPiece(PagePieces.newId(), 'starting empty', null);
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

  /// Opens files chosen, dropped or found in a folder. Nothing open is lost: lists of another
  /// episode start a piece of their own, a list of this one replaces only its own list, a
  /// script starts a piece of its own, and each can be undone. The files read for the work
  /// ([{ name, bytes }]), or false when nothing was opened.
  async function openFiles(chosen) {
    chosen = Array.from(chosen);
    if (chosen.length === 0) return false;
    const { episode, lists, script, scripts, others } = files.sortFiles(chosen);
    if (episode === 0) {
      showMessages([`${chosen.map((file) => file.name).join(', ')}: not a list or a patch script of either ` +
                    'episode. The lists are called 6ENTER.TXT and 6NAMES.TXT (episode 6) or 5ENTER.TXT and ' +
                    '5NAMES.TXT (episode 5), the scripts Q6PATCHFILE.TXT and Q5PATCHFILE.TXT, in any case.'], true);
      return false;
    }
    if (script) return openScript(script, episode, others);
    const wanted = lvltext.profile(episode);
    const { loaded, messages, failed } = await files.readLists(lists, episode);
    const seen = Object.keys(loaded).map((list) => ({ name: lists[list].name, bytes: loaded[list].original.bytes }));
    if (scripts.length > 0) {
      const beside = { name: scripts[0].name, bytes: new Uint8Array(await scripts[0].arrayBuffer()) };
      messages.push(besideLists(beside, episode, loaded));
      seen.push(beside);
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
    return seen;
  }

  /// What to say of a script left alone beside the lists opened: whether the program writes it
  /// from them, and else how many of its lines it does not write.
  function besideLists(script, episode, loaded) {
    const wanted = lvltext.profile(episode);
    const rows = (list) => joined(loaded[list] ? loaded[list].rows : []);
    const made = lvltext.script(episode, rows('entries'), rows('names'));
    if (made && sameBytes(made, script.bytes)) {
      return `Left alone: ${script.name}. The lists beside it are what it is made from, so the ` +
             'lists are opened; open the script alone to edit the levels it sets.';
    }
    const lost = files.linesNotWritten(script.bytes, episode, made);
    return `Left alone: ${script.name}, which is not the script ${wanted.program} writes from the lists beside ` +
           `it; the lists are opened. ` + (lost > 0
      ? `It holds ${plural(lost, 'line')} the programs do not write: saving asks before it replaces it.`
      : 'It holds nothing the programs do not write: saving replaces it with the script of the lists.');
  }

  /// Makes `target` (the rows of either list) a piece of work of its own, as one step; the work
  /// open is kept. What to say of where that work is, or '' when there was none.
  function openAsPiece(episode, target, label) {
    if (isEmpty(work)) {
      transact({ episode, levels: 0, script: null, ...target }, { label });
      return '';
    }
    const what = describePiece({ episode: work.episode, levels: levelCount(), changedAt: keeper.piece.changedAt });
    const saved = keeper.piece.saved;
    // The new piece starts as switchTo makes it: empty, in this piece's episode.
    const change = PageWork.changeTo(emptyWork(work.episode), { episode, ...target });
    startPiece(PagePieces.newId(), label, change);
    showKept();
    return whereKept(what, saved);
  }

  /// Opens a patch script as a piece of work of its own: the levels it sets become rows, as the
  /// lists lvltext-lists writes from it. A script that cannot be read opens nothing.
  async function openScript(file, episode, others) {
    const name = file.name;
    const wanted = lvltext.profile(episode);
    const messages = [];
    leftAlone(others, episode, messages);
    const read = await files.readScript(file, episode);
    if (read.refused) {
      showMessages([...read.refused, ...messages], true);
      return false;
    }
    const { target, told, bytes } = read;
    // A script that holds more than the programs write is saved back into itself.
    const ownLines = files.linesNotWritten(bytes, episode);
    const own = ownLines > 0 ? { name, bytes } : null;
    const kept = openAsPiece(episode, { ...target, script: own }, `opening ${name}`);
    const count = Math.max(target.entries.rows.length, target.names.rows.length);
    messages.unshift(`Opened ${name} as ${wanted.patchScriptFile}: ${plural(count, 'level')} ` +
                     `(${plural(read.entryLines, 'entry text line')}, ${plural(read.nameLines, 'name line')}), ` +
                     `a piece of work of its own.${kept ? ` ${kept}` : ''}`);
    if (own) {
      messages.push(`${name} holds ${plural(ownLines, 'line')} the programs do not write (other patches, directives ` +
                    `or comments of its own): "Save all three" writes the level texts into it in place and keeps ` +
                    'every other line as it is.');
    }
    if (read.warnings > 0) {
      messages.push(`${name} holds lines that patch loaders read otherwise than they were meant, or that break ` +
                    `the game: ${plural(read.warnings, 'warning')}, beside the levels they concern or below, each ` +
                    'with its line and column and what to change in the script.');
    }
    showMessages([...messages, ...told], false, [wayBack()]);
    return [{ name, bytes }];
  }

  // Folders opened with the browser's directory picker (where there is one), by the piece of work
  // each belongs to: the work opened from a folder is saved back into it; other work is saved into
  // a folder only when the modder chooses one for it. A folder knows what the page saw of each of
  // its files for that work (its bases); see PageFiles.saveFiles.
  const folders = new Map();
  const folderOfWork = () => folders.get(keeper.piece.id) || null;
  // The folder opened or chosen last, whatever work it belongs to now.
  let lastFolder = null;

  function setFolder(target) {
    folders.set(keeper.piece.id, target);
    lastFolder = target;
    showFolder();
  }

  function showFolder() {
    const own = folderOfWork();
    const other = lastFolder;
    $('folder-name').textContent = own ? `Saving into the folder ${own.name}.`
      : other ? `The folder ${other.name} holds other work: this work is saved as downloads, or into a folder ` +
                'you choose with "Save into a folder".' : '';
  }

  async function pickFolder() {
    try {
      return await window.showDirectoryPicker({ mode: 'readwrite' });
    } catch (error) {
      return null; // the user closed the picker
    }
  }

  async function openFolder() {
    const directory = await pickFolder();
    if (!directory) return;
    let found;
    try {
      found = (await PageFiles.readFolder(directory)).files;
    } catch (error) {
      showMessages([`The folder ${directory.name} could not be read (${error.message}): nothing was opened.`], true);
      return;
    }
    const { episode } = files.sortFiles(found);
    if (episode === 0) {
      setFolder(PageFiles.folderTarget(directory));
      showMessages([`The folder ${directory.name} holds no list or patch script of either episode; the ` +
                    'lists and the script will be saved into it.']);
      return;
    }
    let seen;
    try {
      seen = await openFiles(found.filter((file) => files.sortFiles([file]).episode === episode));
    } catch (error) {
      showMessages([`The files of the folder ${directory.name} could not be read (${error.message}): nothing was ` +
                    'opened. Open the folder again.'], true);
      return;
    }
    if (!seen) return;
    // The work opened from the folder has seen these files as they were read, and no other.
    setFolder(PageFiles.folderTarget(directory, new Map(seen.map(({ name, bytes }) => [name.toUpperCase(), bytes]))));
  }

  /// Opens files chosen or dropped: work opened from elsewhere is no longer the folder's, and is
  /// saved into it only when the modder chooses it again.
  async function openChosen(chosen) {
    if (!(await openFiles(chosen)) || !folders.has(keeper.piece.id)) return;
    folders.delete(keeper.piece.id);
    showFolder();
  }

  // Files saved since the last change: once the script and both lists are, the work is saved.
  const savedFiles = new Set();

  function noteSaved(names) {
    for (const name of names) savedFiles.add(name);
    if ([profile.patchScriptFile, profile.entryListFile, profile.nameListFile].every((name) => savedFiles.has(name))) {
      keeper.piece.saved = true;
      keeper.piece.unstored = true;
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

  /// Saves the script and both lists into the work's folder, or as downloads where it has none.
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
    const toSave = [];
    if (work.script) {
      // The modder's own script takes the texts in place; the texts-only script is saved under
      // its own name beside it, unless that is the modder's script's name.
      const own = work.script;
      const made = files.scriptInPlace(own, work.episode, work.entries.rows, work.names.rows);
      if (made.problems) {
        showMessages([`Nothing was saved: the level texts cannot be written into ${own.name} in place.`,
                      ...made.problems.map((problem) => `${problem[0].toUpperCase()}${problem.slice(1)}.`),
                      `${profile.patchScriptFile}, the script of the level texts alone, can still be saved with ` +
                      '"Save the script".'], true);
        return;
      }
      toSave.push({ name: own.name, bytes: made.bytes, keptLines: made.keptLines });
    }
    if (!work.script || !lvltext.findListName([work.script.name], profile.patchScriptFile)) {
      toSave.push({ name: profile.patchScriptFile, bytes: script() });
    }
    for (const list of listKinds) {
      toSave.push({ name: list === 'entries' ? profile.entryListFile : profile.nameListFile, bytes: listBytes(list) });
    }
    const target = folderOfWork();
    if (!target) {
      const names = toSave.map((file) => file.name).join(', ');
      const handed = Promise.all(toSave.map((file) => PageFiles.download(file.bytes, file.name)));
      // Noted now, with the bytes taken: a change made while they are handed over is not saved.
      noteSaved(toSave.map((file) => file.name));
      showMessages([`Saving ${names} as downloads, one a second after the other…`]);
      await handed;
      const other = lastFolder;
      showMessages([`Saved ${names} as downloads${PageFiles.keptNote(toSave)}.` +
                    (other ? ` Nothing was written into the folder ${other.name}, which holds other work; "Save into ` +
                             'a folder" saves this work into a folder you choose.' : '')]);
      return;
    }
    try {
      const outcome = await PageFiles.saveFiles(target, toSave, {
        ask: (question) => window.confirm(question),
        holds: files.holds,
        findName: (names, name) => lvltext.findListName(names, name),
      });
      noteSaved(outcome.written);
      showMessages(outcome.lines, !outcome.saved);
    } catch (error) {
      showMessages([`The save into the folder ${target.name} stopped (${error.message}): some files may not have ` +
                    'been written. Save again.'], true);
    }
  }

  /// Saves the work into a folder the modder chooses for it: the folder is the work's from then
  /// on, and a file there that the page has not seen for this work is replaced only on the
  /// modder's word.
  async function saveIntoFolder() {
    const reason = whyNoSave();
    if (reason) {
      showMessages([reason], true);
      return;
    }
    const directory = await pickFolder();
    if (!directory) return;
    const had = folderOfWork();
    const same = had && typeof had.directory.isSameEntry === 'function' && await had.directory.isSameEntry(directory);
    setFolder(same ? had : PageFiles.folderTarget(directory));
    await saveAll();
  }

  function saveList(list) {
    if (!emptyListConfirmed(list)) return;
    const name = list === 'entries' ? profile.entryListFile : profile.nameListFile;
    PageFiles.download(listBytes(list), name);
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
      await openChosen(event.target.files);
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
    if (typeof window.showDirectoryPicker === 'function') {
      $('save-folder').hidden = false;
      $('save-folder').addEventListener('click', saveIntoFolder);
    }
    $('save-script').addEventListener('click', () => {
      const reason = whyNoSave();
      if (reason) {
        showMessages([reason], true);
        return;
      }
      const bytes = script();
      if (!bytes) return;
      PageFiles.download(bytes, profile.patchScriptFile);
      // The texts alone are not the modder's own script, which "Save all three" saves in place.
      if (!work.script) {
        noteSaved([profile.patchScriptFile]);
        return;
      }
      showMessages([`Saved ${profile.patchScriptFile} as a download: the level texts alone, without the other lines ` +
                    `of ${work.script.name}. "Save all three" writes the texts into ${work.script.name} in place.`]);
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
      openChosen(event.dataTransfer.files);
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
    files = PageFiles.create(lvltext);
    keeper = PagePieces.create({
      local: storageOf(() => localStorage), session: storageOf(() => sessionStorage),
      readList: (bytes) => lvltext.readList(bytes),
    });
    connect();
    work = emptyWork(keeper.tabEpisode());
    showEpisode();
    restore();
    redraw();
    showKept();
    document.body.dataset.ready = 'true';
  });

  // For the tests and the benchmark.
  window.lvltextPage = {
    work: () => work, latest: () => latest, whenSettled, whenFiguresShown, checksInWorker: () => worker !== null,
    pieceId: () => keeper.piece.id, storeNow,
  };
})();
