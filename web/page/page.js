'use strict';
// The page: two lists of byte lines, edited as rows of text. Every change asks the check's
// report of the programs' own code (compiled in lvltext_module.js, run in a worker); saving
// asks the same code for the program's script and the list files.

(() => {
  const storageKey = 'lvltext.work';
  // A list of one entry text per level is a few kilobytes; anything far larger is the wrong
  // file, and is refused before it is read.
  const largestListFile = 1024 * 1024;
  const mostListLines = 1000;

  const $ = (id) => document.getElementById(id);
  const listKinds = ['entries', 'names'];
  const listTitle = { entries: 'entry text', names: 'name' };

  let lvltext = null;
  let profile = null;
  // One list each: its rows (byte arrays) and, when opened from a file and not edited since,
  // the file's own bytes, which are saved back unchanged.
  const work = {
    episode: 6,
    entries: { rows: [], original: null },
    names: { rows: [], original: null },
  };
  let latest = { report: null };

  // ---- keeping the work ----

  // The rows are written a moment after the last change, and at once when the page goes away;
  // a list's file, kept to save it back unchanged, is written only when another is opened.
  const storeDelay = 300;
  let storeTimer = null;
  const storedOriginals = { entries: undefined, names: undefined };

  function storeWork() {
    if (storeTimer === null) storeTimer = setTimeout(storeNow, storeDelay);
  }

  function storeNow() {
    clearTimeout(storeTimer);
    storeTimer = null;
    const stored = { episode: work.episode };
    for (const kind of listKinds) stored[kind] = work[kind].rows.map(TextBytes.toHex);
    try {
      for (const kind of listKinds) {
        const original = work[kind].original;
        if (storedOriginals[kind] === original) continue;
        if (original) localStorage.setItem(`${storageKey}.${kind}`, TextBytes.toHex(original.bytes));
        else localStorage.removeItem(`${storageKey}.${kind}`);
        storedOriginals[kind] = original;
      }
      localStorage.setItem(storageKey, JSON.stringify(stored));
    } catch (error) {
      showMessages([`Your work could not be kept in this browser's storage (${error.message}); ` +
                    'save the lists before you close the page.'], true);
    }
  }

  function restoreWork() {
    let stored = null;
    try {
      stored = JSON.parse(localStorage.getItem(storageKey) || 'null');
    } catch (error) {
      stored = null;
    }
    if (!stored) return;
    work.episode = stored.episode === 5 ? 5 : 6;
    for (const kind of listKinds) {
      work[kind].rows = (stored[kind] || []).map(TextBytes.fromHex);
      const original = localStorage.getItem(`${storageKey}.${kind}`);
      if (original !== null) {
        const bytes = TextBytes.fromHex(original);
        work[kind].original = { bytes, rows: lvltext.readList(bytes).lines };
        edited(kind);
      }
      storedOriginals[kind] = work[kind].original;
    }
  }

  // ---- talking to the programs' code ----

  function joined(rows) {
    let length = 0;
    for (const row of rows) length += row.length + 1;
    const bytes = new Uint8Array(length);
    let at = 0;
    for (const row of rows) {
      bytes.set(row, at);
      at += row.length;
      bytes[at++] = 0x0a;
    }
    return bytes;
  }

  function sameRows(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) {
      if (a[i].length !== b[i].length) return false;
      for (let j = 0; j < a[i].length; j++) if (a[i][j] !== b[i][j]) return false;
    }
    return true;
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

  // ---- showing ----

  function showMessages(lines, isError) {
    const box = $('messages');
    box.textContent = '';
    box.className = isError ? 'error' : '';
    for (const line of lines) {
      const p = document.createElement('p');
      p.textContent = line;
      box.appendChild(p);
    }
    if (lines.length > 0) announce(lines.join(' '));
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

  function levelCount() {
    return Math.max(work.entries.rows.length, work.names.rows.length);
  }

  function where(list, line) {
    return `level ${line}'s ${listTitle[list]}`;
  }

  function fieldId(kind, index) {
    return `${kind}-${index + 1}`;
  }

  function buildField(kind, index) {
    const field = document.createElement('div');
    field.className = 'field ' + kind;
    const id = fieldId(kind, index);
    const label = document.createElement('label');
    label.htmlFor = id;
    label.textContent = kind === 'entries' ? 'Entry text' : 'Name';
    const input = document.createElement('input');
    input.type = 'text';
    input.id = id;
    input.spellcheck = false;
    input.autocomplete = 'off';
    input.dataset.kind = kind;
    input.dataset.index = String(index);
    const name = `Level ${index + 1} ${listTitle[kind]}`;
    input.setAttribute('aria-label', name);
    input.setAttribute('aria-describedby', `${id}-info ${id}-warnings`);
    const row = work[kind].rows[index];
    if (row) {
      input.value = TextBytes.decodeText(row);
    } else {
      input.placeholder = 'no line';
      field.classList.add('absent');
    }
    const info = document.createElement('div');
    info.className = 'info';
    info.id = `${id}-info`;
    const shown = document.createElement('div');
    shown.className = 'shown';
    // A plain box of lines has no name of its own for a screen reader; a group has.
    shown.setAttribute('role', 'group');
    shown.setAttribute('aria-label', `${name} as the game shows it`);
    const warnings = document.createElement('ul');
    warnings.className = 'warnings';
    warnings.id = `${id}-warnings`;
    field.append(label, input, info, shown, warnings);
    return field;
  }

  function buildLevels() {
    const list = $('level-list');
    list.textContent = '';
    const count = levelCount();
    for (let index = 0; index < count; index++) {
      const item = document.createElement('li');
      item.className = 'level';
      item.id = `level-${index + 1}`;
      const heading = document.createElement('h3');
      heading.textContent = `Level ${index + 1}`;
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.className = 'remove';
      remove.dataset.index = String(index);
      remove.textContent = 'Remove';
      remove.setAttribute('aria-label', `Remove level ${index + 1}`);
      heading.appendChild(remove);
      item.append(heading, buildField('entries', index), buildField('names', index));
      list.appendChild(item);
    }
  }

  function describeText(text, kind, index) {
    if (!text) return work[kind].rows[index] ? '' : 'No line: the list ends before this level.';
    const bytes = (n) => (n === 1 ? '1 byte' : `${n} bytes`);
    if (text.sharesWith) {
      const other = text.sharesWith;
      return `0 bytes: ${other.whole ? 'the same text as' : 'the end of'} ` +
             where(other.list, other.line);
    }
    return bytes(text.takes);
  }

  function showLevels(report) {
    const count = levelCount();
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
      for (const kind of listKinds) {
        const id = fieldId(kind, index);
        const field = $(id).parentElement;
        const text = kind === 'entries' ? level.entry : level.name;
        const ignored = kind === 'names' && index >= profile.nameSlots &&
                        index < work.names.rows.length;
        field.classList.toggle('ignored', ignored);
        setText($(`${id}-info`), ignored
          ? `Ignored: the game has ${profile.nameSlots} name slots.`
          : describeText(text, kind, index));
        setItems(field.querySelector('.shown'), 'span', text && !ignored ? text.shown : []);
        const warningList = $(`${id}-warnings`);
        const warnings = warningsAt.get(`${kind}-${index + 1}`) || [];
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
  }

  function showSave() {
    const scriptButton = $('save-script');
    const report = latest.report;
    // The check's verdict comes from the program's own run on these lists: it fits exactly
    // when the run completes the script.
    const reason = report.fits ? ''
      : `The texts do not fit: ${report.room.used - report.room.available} bytes over. ` +
        `${profile.program} would stop with an incomplete script; shorten the texts first.`;
    // Not `disabled`: the control stays in the Tab order, and says why it cannot act.
    scriptButton.setAttribute('aria-disabled', String(!report.fits));
    setText($('save-reason'), reason);
    scriptButton.setAttribute('aria-describedby', 'save-reason');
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

  function rebuild() {
    profile = lvltext.profile(work.episode);
    for (const radio of document.querySelectorAll('input[name="episode"]')) {
      radio.checked = Number(radio.value) === work.episode;
    }
    showFileNames();
    buildLevels();
    update();
  }

  // ---- editing ----

  function edited(kind) {
    const list = work[kind];
    if (list.original && !sameRows(list.rows, list.original.rows)) list.original = null;
  }

  function onInput(event) {
    const input = event.target;
    if (input.tagName !== 'INPUT' || !input.dataset.kind) return;
    const kind = input.dataset.kind;
    const index = Number(input.dataset.index);
    const rows = work[kind].rows;
    const grows = index >= rows.length;
    while (rows.length <= index) rows.push(new Uint8Array(0));
    rows[index] = TextBytes.encodeText(input.value);
    edited(kind);
    storeWork();
    if (grows) {
      const caret = input.selectionStart;
      rebuild();
      const again = $(fieldId(kind, index));
      again.focus();
      again.setSelectionRange(caret, caret);
    } else {
      update();
    }
  }

  function addLevel() {
    const count = levelCount();
    for (const kind of listKinds) {
      while (work[kind].rows.length <= count) work[kind].rows.push(new Uint8Array(0));
      edited(kind);
    }
    storeWork();
    rebuild();
    $(fieldId('entries', count)).focus();
    announce(`Level ${count + 1} added.`);
  }

  function removeLevel(index) {
    for (const kind of listKinds) {
      if (index < work[kind].rows.length) work[kind].rows.splice(index, 1);
      edited(kind);
    }
    storeWork();
    rebuild();
    const count = levelCount();
    if (count > 0) $(fieldId('entries', Math.min(index, count - 1))).focus();
    else $('add-level').focus();
    announce(index < count ? `Level ${index + 1} removed; the levels after it moved up one.`
                           : `Level ${index + 1} removed.`);
  }

  function startEmpty() {
    for (const kind of listKinds) work[kind] = { rows: [], original: null };
    storeWork();
    showMessages([]);
    rebuild();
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

  async function openFiles(files) {
    files = Array.from(files);
    if (files.length === 0) return;
    const names = files.map((file) => file.name);
    const found = {};
    for (const episode of [6, 5]) {
      const wanted = lvltext.profile(episode);
      found[episode] = {
        entries: lvltext.findListName(names, wanted.entryListFile),
        names: lvltext.findListName(names, wanted.nameListFile),
      };
    }
    const has = (episode) => found[episode].entries || found[episode].names;
    const episode = has(6) ? 6 : has(5) ? 5 : 0;
    if (episode === 0) {
      showMessages([`${names.join(', ')}: not a list of either episode. The lists are called ` +
                    '6ENTER.TXT and 6NAMES.TXT (episode 6) or 5ENTER.TXT and 5NAMES.TXT ' +
                    '(episode 5), in any case.'], true);
      return;
    }
    const messages = [];
    const loaded = {};
    let failed = false;
    for (const kind of listKinds) {
      const name = found[episode][kind];
      if (!name) continue;
      const file = files[names.indexOf(name)];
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
      // Edits change `rows` in place; the rows as opened stay apart, to tell an edited list.
      loaded[kind] = { rows: reading.lines.slice(), original: { bytes, rows: reading.lines } };
      const standard = kind === 'entries' ? lvltext.profile(episode).entryListFile
                                          : lvltext.profile(episode).nameListFile;
      messages.push(`Opened ${name} as ${standard}: ${reading.lines.length} ` +
                    `line${reading.lines.length === 1 ? '' : 's'}.`);
    }
    const used = new Set(Object.values(found[episode]).filter(Boolean));
    const others = names.filter((name) => !used.has(name));
    if (others.length > 0) messages.push(`Left alone, not a list of episode ${episode}: ${others.join(', ')}.`);
    if (Object.keys(loaded).length > 0) {
      // Lists of another episode do not belong with the ones just opened.
      if (episode !== work.episode) {
        for (const kind of listKinds) work[kind] = { rows: [], original: null };
      }
      work.episode = episode;
      Object.assign(work, loaded);
      storeWork();
      rebuild();
    }
    showMessages(messages, failed);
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

  function saveList(kind) {
    const list = work[kind];
    const bytes = list.original ? list.original.bytes : lvltext.listFile(joined(list.rows));
    download(bytes, kind === 'entries' ? profile.entryListFile : profile.nameListFile);
  }

  // ---- start ----

  function connect() {
    window.addEventListener('pagehide', storeNow);
    $('level-list').addEventListener('input', onInput);
    $('level-list').addEventListener('click', (event) => {
      if (event.target.classList.contains('remove')) removeLevel(Number(event.target.dataset.index));
    });
    $('shorten-list').addEventListener('click', (event) => {
      const target = event.target.dataset.target && $(event.target.dataset.target);
      if (target) target.focus();
    });
    $('open-files').addEventListener('change', async (event) => {
      await openFiles(event.target.files);
      event.target.value = '';
    });
    $('start-empty').addEventListener('click', startEmpty);
    $('add-level').addEventListener('click', addLevel);
    for (const radio of document.querySelectorAll('input[name="episode"]')) {
      radio.addEventListener('change', () => {
        work.episode = Number(radio.value);
        storeWork();
        rebuild();
      });
    }
    $('save-script').addEventListener('click', (event) => {
      if (event.target.getAttribute('aria-disabled') === 'true') {
        announce($('save-reason').textContent);
        return;
      }
      const bytes = script();
      if (bytes) download(bytes, profile.patchScriptFile);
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
  }

  // The compiled code is kept as text in the page, for the worker; here it runs as a script.
  const code = document.createElement('script');
  code.textContent = $('module-source').textContent;
  document.head.appendChild(code);
  startWorker();
  createLvltextModule().then((module) => {
    lvltext = module;
    restoreWork();
    connect();
    rebuild();
    document.body.dataset.ready = 'true';
  });

  // For the tests and the benchmark.
  window.lvltextPage = {
    work: () => work, latest: () => latest, whenSettled, checksInWorker: () => worker !== null,
  };
})();
