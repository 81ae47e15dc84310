'use strict';
// The view: the page's elements drawn from the work and the check's report, and what the page
// says (its messages and the screen reader's announcements). It changes nothing but elements:
// the work and the profile of its episode are read through `state`, the rest is given.

const PageView = (() => {
  const { listKinds, levelCount, scriptNotes } = PageWork;
  const listTitle = { entries: 'entry text', names: 'name' };
  const $ = (id) => document.getElementById(id);

  /// The view of `state`: { work(), profile() }.
  function create(state) {
    const work = () => state.work();
    const profile = () => state.profile();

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
      const rows = work()[list].rows;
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
      const count = levelCount(work());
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
        work()[list].rows.forEach((row, index) => { if (row === null) levels.push(index + 1); });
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
      if (!text) return index < work()[list].rows.length ? '' : 'No line: the list ends before this level.';
      const bytes = (n) => (n === 1 ? '1 byte' : `${n} bytes`);
      if (text.sharesWith) {
        const other = text.sharesWith;
        return `0 bytes: ${other.whole ? 'the same text as' : 'the end of'} ` +
               where(other.list, other.line);
      }
      return bytes(text.takes);
    }

    function showLevels(report) {
      const count = Math.min(levelCount(work()), $('level-list').childElementCount);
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
          const ignored = list === 'names' && index >= profile().nameSlots &&
                          index < work().names.rows.length;
          field.classList.toggle('ignored', ignored);
          setText($(`${id}-info`), ignored
            ? `Ignored: the game has ${profile().nameSlots} name slots.`
            : describeText(text, list, index));
          setItems(field.children[4] /* .shown */, 'span', text && !ignored ? text.shown : []);
          const warningList = $(`${id}-warnings`);
          const row = work()[list].rows[index];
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
      const empty = levelCount(work()) === 0;
      $('verdict').classList.toggle('first-step', empty);
      setText($('verdict'), empty
        ? `No levels yet. To begin, open your lists (${profile().entryListFile} and ` +
          `${profile().nameListFile}) below or drop them on this page, or press "Add a level".`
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
      $('save-script').textContent = `Save ${profile().patchScriptFile}`;
      $('save-entries').textContent = `Save ${profile().entryListFile}`;
      $('save-names').textContent = `Save ${profile().nameListFile}`;
      $('save-all').textContent = `Save all three (${profile().patchScriptFile}, ${profile().entryListFile}, ` +
                                  `${profile().nameListFile})`;
    }

    /// Why "Save all" cannot act now, or ''.
    /// The save controls, with why they cannot act now (`reason`, or '').
    function showSave(reason) {
      // Not `disabled`: the controls stay in the Tab order, and say why they cannot act.
      for (const id of ['save-script', 'save-all', 'save-folder']) {
        $(id).setAttribute('aria-disabled', reason ? 'true' : 'false');
        $(id).setAttribute('aria-describedby', 'save-reason');
      }
      setText($('save-reason'), reason);
    }

    /// Draws the check's report of the lists as they are; once typing has paused, it is told.
    function showReport(report, reason) {
      showRoom(report);
      showLevels(report);
      showSave(reason);
    }

    /// Tells the report once it has settled: at once the first time (the page as it opened is
    /// not news), later after a pause, and only when it changed.
    function reportSettled() {
      if (reportAnnounced === null) reportAnnounced = reportAnnouncement();
      else announceReportLater();
    }

    function holdReportAnnouncement() {
      clearTimeout(reportAnnouncementTimer);
    }

    function showHistory(last, next) {
      for (const [id, entry, verb] of [['undo', last, 'Undo'], ['redo', next, 'Redo']]) {
        const button = $(id);
        button.setAttribute('aria-disabled', entry ? 'false' : 'true');
        button.setAttribute('aria-label', entry ? `${verb} ${entry.label}` : `${verb}: nothing to ${verb.toLowerCase()}`);
        button.title = button.getAttribute('aria-label');
      }
    }

    /// The work that is kept and not saved, other than this tab's: `kept` holds each one's id and
    /// description, to resume or discard.
    function showKept(kept) {
      const list = $('kept-list');
      list.textContent = '';
      for (const { id, what } of kept) {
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
      $('kept').hidden = kept.length === 0;
    }

    function showEpisode() {
      for (const radio of document.querySelectorAll('input[name="episode"]')) {
        radio.checked = Number(radio.value) === work().episode;
      }
      showFileNames();
    }

    return {
      showMessages, announce, showReport, reportSettled, holdReportAnnouncement, showHistory, showKept,
      showEpisode, showRows, where, fieldId,
    };
  }

  return { create };
})();
