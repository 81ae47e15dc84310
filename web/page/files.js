'use strict';
// The modder's files: telling apart what was opened (lists of which episode, a patch script,
// anything else), reading lists and scripts into rows, reading an opened folder, and saving into
// it or as downloads. It knows the programs' code (`lvltext`, the compiled module or a stand-in)
// and the browser's file objects, never the page's elements.

const PageFiles = (() => {
  const Work = typeof PageWork === 'undefined' ? require('./work.js') : PageWork;
  const { listKinds, scriptNotes, joined } = Work;
  const Hex = typeof TextBytes === 'undefined' ? require('./text_bytes.js') : TextBytes;

  // The programs read a list of any length. The page holds at most `mostLevels` levels: every
  // list it saves, and every list it makes from a script, it opens again. A file past 16 MB is
  // the wrong file, and is refused before it is read; the script reader refuses one past that too.
  const mostLevels = 10000;
  const largestListFile = 16 * 1024 * 1024;
  const largestScriptFile = 16 * 1024 * 1024;

  const listTitle = { entries: 'entry text', names: 'name' };
  const plural = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;
  const count = (n) => n.toLocaleString('en-US');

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

  /// The encoding of text in units of two or four bytes ('UTF-16' or 'UTF-32', with its byte
  /// order) that `bytes` are in, told by a byte order mark or else by the NUL bytes that ASCII
  /// characters bring in it; '' for text of single bytes. The programs read a list byte by
  /// byte: such a list would give texts of one character, then a NUL byte.
  function wideEncoding(bytes) {
    const starts = (...prefix) => prefix.every((byte, i) => bytes[i] === byte);
    if (starts(0xff, 0xfe, 0, 0)) return 'UTF-32 (little-endian)';
    if (starts(0, 0, 0xfe, 0xff)) return 'UTF-32 (big-endian)';
    if (starts(0xff, 0xfe)) return 'UTF-16 (little-endian)';
    if (starts(0xfe, 0xff)) return 'UTF-16 (big-endian)';
    // Up to the NUL bytes that pad the end, which the programs do not read.
    let end = Math.min(bytes.length, 512);
    while (end > 0 && bytes[end - 1] === 0) end--;
    if (end < 2) return '';
    // Whether every unit of `size` bytes from the start has NUL bytes everywhere but at `at`,
    // and some unit has a byte there. Bytes past the end are NUL bytes dropped as padding.
    const units = (size, at) => {
      let characters = 0;
      for (let i = 0; i < end; i += size) {
        for (let j = 0; j < size; j++) if (j !== at && i + j < end && bytes[i + j] !== 0) return false;
        if (bytes[i + at] !== 0) characters++;
      }
      return characters > 0;
    };
    if (units(4, 0)) return 'UTF-32 (little-endian)';
    if (units(4, 3)) return 'UTF-32 (big-endian)';
    if (units(2, 0)) return 'UTF-16 (little-endian)';
    if (units(2, 1)) return 'UTF-16 (big-endian)';
    return '';
  }

  /// Why these bytes are not a list, or '' when they can be one.
  function notAList(bytes) {
    const wide = wideEncoding(bytes);
    if (wide) {
      return `it is saved as ${wide}${wide.startsWith('UTF-16') ? ' (what Notepad calls "Unicode")' : ''}, ` +
             'two or four bytes to a character, and lvltext6 and lvltext5 read a list one byte to a ' +
             'character: the game would show at most the first character of each text. Save it in your ' +
             'editor as ANSI or UTF-8, then open it again';
    }
    for (const [signature, what] of signatures) {
      if (signature.every((byte, i) => bytes[i] === byte)) {
        // "BM" and "MZ" also begin ordinary words: a list holds no NUL bytes near its start.
        if (signature.length > 2 || bytes.subarray(0, 64).includes(0)) {
          return `it looks like ${what}, not a text list`;
        }
      }
    }
    return '';
  }

  function lineCount(bytes) {
    let lines = 0;
    for (const byte of bytes) if (byte === 0x0a) lines++;
    return lines + (bytes.length > 0 && bytes[bytes.length - 1] !== 0x0a ? 1 : 0);
  }

  function scriptPlace(name, problem) {
    return problem.line === 0 ? name : `${name} line ${problem.line}, column ${problem.column}`;
  }

  function leftAlone(others, episode, messages) {
    if (others.length > 0) {
      messages.push(`Left alone, not a list of episode ${episode}: ${others.map((file) => file.name).join(', ')}.`);
    }
  }

  /// The files' unit over the programs' code `lvltext`.
  function create(lvltext) {
    /// What the files are: the episode whose lists they hold and the file of each list, or else
    /// the episode whose patch script they hold and that script. A script beside lists is left
    /// alone (`scripts`): the lists are what it is made from. Every kind of file the page opens
    /// is told apart here.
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

    /// Reads the list files `lists` ({ entries, names }, either may be missing) of the episode:
    /// `loaded` holds the rows and file of each list read, `messages` what was opened or refused
    /// and why, `failed` whether any was refused.
    async function readLists(lists, episode) {
      const wanted = lvltext.profile(episode);
      const messages = [];
      const loaded = {};
      let failed = false;
      for (const list of listKinds) {
        const file = lists[list];
        if (!file) continue;
        const name = file.name;
        if (file.size > largestListFile) {
          messages.push(`${name} is ${sizeText(file.size)}, more than the ${sizeText(largestListFile)} a list may ` +
                        'have here: not opened. Is it the right file?');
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
        if (reading.lines.length > mostLevels) {
          messages.push(`${name} holds ${count(reading.lines.length)} lines, one per level: the page opens lists ` +
                        `of up to ${count(mostLevels)} lines. Not opened. Is it the right file?`);
          failed = true;
          continue;
        }
        loaded[list] = { rows: reading.lines, original: { bytes, rows: reading.lines } };
        const standard = list === 'entries' ? wanted.entryListFile : wanted.nameListFile;
        messages.push(`Opened ${name} as ${standard}: ${plural(reading.lines.length, 'line')}.`);
      }
      return { loaded, messages, failed };
    }

    /// Reads a patch script as the levels it sets: `target` holds the rows of each list, as the
    /// lists lvltext-lists writes from it, with what the script could not give and the warnings
    /// on its own lines (`warnings` counts them) beside the rows they concern (and, of no row, in
    /// `told`). A script that cannot be read gives `refused`, the messages that say why.
    async function readScript(file, episode) {
      const name = file.name;
      if (file.size > largestScriptFile) {
        return { refused: [`${name} is ${sizeText(file.size)}, far more than any patch script of level texts: ` +
                           'not opened. Is it the right file?'] };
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
        return {
          refused: [`${name} was not opened: ${blocking.length > 0 ? 'it cannot be read as the patch script of ' +
                      `episode ${episode}` : 'it sets no level\'s entry text or name'}.`,
                    ...why.map((problem) => `${scriptPlace(name, problem)}: ${problem.what}.`)],
        };
      }
      const target = {};
      for (const list of listKinds) {
        target[list] = { rows: read[list].map((level) => (level.scriptLine === null ? null : Hex.fromHex(level.hex))) };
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
      // What patch loaders read otherwise in the script's own lines, or what breaks the game,
      // stands beside each level its line concerns, with what to do.
      for (const warning of read.warnings) {
        const text = `${scriptPlace(name, warning)}: ${warning.what}.${warning.toDo ? ` ${warning.toDo}` : ''}`;
        if (warning.levels.length === 0) told.push(text);
        for (const { list, level } of warning.levels) beside(list, level, text);
      }
      for (const note of read.notes) {
        // A slot the script does not set is a line the list holds only to reach a later one; the
        // page says so beside it already.
        if (read[note.list][note.level - 1] && read[note.list][note.level - 1].scriptLine === null) continue;
        for (let level = note.level; level <= note.lastLevel; level++) beside(note.list, level, `From ${name}: ${note.what}.`);
      }
      const levels = Math.max(target.entries.rows.length, target.names.rows.length);
      if (levels > mostLevels) {
        return { refused: [`${name} was not opened: it sets ${count(levels)} levels, and the page holds up to ` +
                           `${count(mostLevels)}.`] };
      }
      return { target, told, bytes, entryLines: read.entries.length, nameLines: read.names.length,
               warnings: read.warnings.length };
    }

    /// The modder's own script `script` ({ name, bytes }) with the level texts of these rows
    /// written into it in place of its own, by the code of the programs' --into: { bytes,
    /// keptLines } (its other lines, kept byte for byte), or { problems } saying why it cannot
    /// be, each naming the script's line where it concerns one.
    function scriptInPlace(script, episode, entries, names) {
      const made = lvltext.scriptInto(script.bytes, episode, joined(entries), joined(names), script.name);
      if (made.script === null) return { problems: Array.from(made.problems) };
      return { bytes: made.script, keptLines: made.keptLines };
    }

    /// The episode whose file `name` is, as the programs find it in any case, and which file.
    function fileOf(name) {
      for (const episode of [6, 5]) {
        const wanted = lvltext.profile(episode);
        for (const [kind, standard] of [['entries', wanted.entryListFile], ['names', wanted.nameListFile],
                                        ['script', wanted.patchScriptFile]]) {
          if (lvltext.findListName([name], standard) === name) return { episode, kind, standard };
        }
      }
      return null;
    }

    /// How many lines of the patch script `bytes` the programs do not write: other patches,
    /// other directives, comments of its own. Counted against the script the program writes from
    /// the lists the script gives; where it gives none the program can write, against `instead`.
    function linesNotWritten(bytes, episode, instead) {
      const read = JSON.parse(lvltext.readScript(bytes, episode));
      let written = null;
      if (read.readable) {
        const rows = (list) => read[list].map((level) => (level.scriptLine === null ? null : Hex.fromHex(level.hex)));
        written = lvltext.script(episode, joined(rows('entries')), joined(rows('names')));
      }
      return linesMissing(bytes, written || instead || new Uint8Array(0));
    }

    /// What the file `name` holds, in a few words, and how many of its lines a save that writes
    /// `instead` over it would lose, when it is a patch script.
    function holds(name, bytes, instead) {
      const which = fileOf(name);
      if (which && which.kind !== 'script') {
        const lines = lvltext.readList(bytes).lines.length;
        const title = which.kind === 'entries' ? 'entry texts' : 'names';
        return { what: lines === 0 ? `an empty list of ${title}` : `the ${title} of ${lines === 1 ? 'level 1' : `levels 1 to ${lines}`}` };
      }
      if (which) {
        const read = JSON.parse(lvltext.readScript(bytes, which.episode));
        const lost = linesNotWritten(bytes, which.episode, instead);
        const sets = read.readable
          ? `a patch script of episode ${which.episode} setting ${plural(read.entries.length, 'entry text')} and ` +
            `${plural(read.names.length, 'name')}`
          : `a file that does not read as a patch script of episode ${which.episode}`;
        return {
          what: lost > 0 ? `${sets}, and ${plural(lost, 'line')} the programs do not write (other patches, ` +
                           'directives or comments of its own)' : sets,
          lost,
        };
      }
      return { what: plural(lineCount(bytes), 'line') };
    }

    return { sortFiles, readLists, readScript, scriptInPlace, fileOf, holds, linesNotWritten };
  }

  /// How many lines of `bytes` are not among the lines of `other`, each line counted as often as
  /// it stands (line ends aside).
  function linesMissing(bytes, other) {
    const linesOf = (data) => {
      const text = Array.from(data, (byte) => String.fromCharCode(byte)).join('');
      return text === '' ? [] : text.replace(/\n$/, '').split('\n').map((line) => line.replace(/\r$/, ''));
    };
    const counts = new Map();
    for (const line of linesOf(other)) counts.set(line, (counts.get(line) || 0) + 1);
    let missing = 0;
    for (const line of linesOf(bytes)) {
      const left = counts.get(line) || 0;
      if (left > 0) counts.set(line, left - 1);
      else missing += 1;
    }
    return missing;
  }

  /// The files of a folder opened with the browser's directory picker, and each one's size and
  /// time as read.
  async function readFolder(directory) {
    const handles = new Map();
    for await (const [name, handle] of directory.entries()) if (handle.kind === 'file') handles.set(name, handle);
    const files = [];
    const seen = new Map();
    for (const handle of handles.values()) {
      const file = await handle.getFile();
      files.push(file);
      seen.set(file.name, { size: file.size, lastModified: file.lastModified });
    }
    return { files, seen };
  }

  // A place the page saves into, and what it saw there. `bases` holds, by upper-case file name,
  // the bytes the page read from each file for the work it belongs to, or wrote there itself;
  // a file with no base was not seen: it counts as absent. A target gives the names of the files
  // it holds now (`names()`, throwing when it cannot be read) and a handle for each file it may
  // write (`handle(name)`, made when missing, and `remove(name)` to take back one made by a save
  // that failed). A folder is one; a single file handle, for a file
  // saved in place, would be another.
  function folderTarget(directory, bases = new Map()) {
    return {
      directory, bases, name: directory.name, where: `into the folder ${directory.name}`,
      names: async () => {
        const names = [];
        for await (const [name, handle] of directory.entries()) if (handle.kind === 'file') names.push(name);
        return names;
      },
      handle: (name) => directory.getFileHandle(name, { create: true }),
      remove: (name) => directory.removeEntry(name),
    };
  }

  const baseKey = (name) => name.toUpperCase();

  const when = (time) => new Date(time).toLocaleString([], {
    day: 'numeric', month: 'short', year: 'numeric', hour: '2-digit', minute: '2-digit',
  });

  const listed = (names) => (names.length <= 1 ? names.join('')
    : `${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}`);

  const reasonOf = (error) => (error && error.message) || String(error);

  /// Saves `files` ([{ name, bytes, keptLines }], the names the programs read) into `target`, all
  /// or nothing. A file with `keptLines` is the modder's own script with the level texts written
  /// into it, its other lines kept: it loses none of them. Each file is first read again: one
  /// that differs from its base (or holds lines of a patch script the programs do not write,
  /// when it is replaced by a script without them) is named in one question (`ask(text)`, true to go
  /// on), and declining writes nothing. Then every file is written before any is committed, each
  /// is read back and compared. `holds(name, bytes, instead)` tells what a file holds and how
  /// many lines writing `instead` over it would lose; `findName(names, name)` the file the
  /// programs would read for `name`. The outcome: the files written (by the names given),
  /// whether all were and read back the same (`saved`), and what to tell the modder.
  async function saveFiles(target, files, { ask, holds, findName }) {
    const outcome = (saved, written, lines) => ({ saved, written, lines });
    let existing;
    try {
      existing = await target.names();
    } catch (error) {
      return outcome(false, [], [`Nothing was saved: the folder ${target.name} could not be read (${reasonOf(error)}). ` +
                                 'It may have been moved, renamed or removed. Open it again with "Open a folder", or ' +
                                 'choose another with "Save into a folder", then save again.']);
    }
    const plans = [];
    try {
      for (const file of files) {
        // A list is written over the file the programs would read, whatever its case.
        const onDisk = findName(existing, file.name) || file.name;
        let now = null;
        if (existing.includes(onDisk)) {
          const found = await (await target.handle(onDisk)).getFile();
          now = { bytes: new Uint8Array(await found.arrayBuffer()), size: found.size, lastModified: found.lastModified };
        }
        plans.push({ file, onDisk, now, base: target.bases.has(baseKey(onDisk)) ? target.bases.get(baseKey(onDisk)) : null });
      }
    } catch (error) {
      return outcome(false, [], [`Nothing was saved: the files in the folder ${target.name} could not be read again ` +
                                 `before writing (${reasonOf(error)}). Check the folder, then save again.`]);
    }

    const questions = [];
    let lost = 0;
    for (const plan of plans) {
      // A file that already holds what the page writes loses nothing.
      if (!plan.now || Work.sameBytes(plan.now.bytes, plan.file.bytes)) continue;
      const held = holds(plan.onDisk, plan.now.bytes, plan.file.bytes);
      const why = [];
      if (plan.base === null) why.push('it was not opened here for this work');
      else if (!Work.sameBytes(plan.base, plan.now.bytes)) why.push('it changed since it was opened or saved here');
      if (held.lost > 0 && plan.file.keptLines === undefined) {
        why.push(`${plural(held.lost, 'line')} of it would be lost`);
        lost += held.lost;
      }
      if (why.length === 0) continue;
      questions.push(`${plan.onDisk} (${sizeText(plan.now.size)}, last changed ${when(plan.now.lastModified)}) ` +
                     `holds ${held.what}; ${why.join('; ')}.`);
    }
    if (questions.length > 0) {
      const text = `Saving ${target.where} would replace ${questions.length === 1 ? 'a file' : `${questions.length} files`} ` +
                   `you have not seen here as they are now:\n\n${questions.join('\n')}\n\n` +
                   `Replace ${questions.length === 1 ? 'it' : 'them'} with the page's work${lost > 0 ? `, losing ${plural(lost, 'line')}` : ''}? ` +
                   '(Cancel writes nothing.)';
      if (!ask(text)) {
        return outcome(false, [], [`Nothing was saved: ${listed(plans.map((plan) => plan.onDisk))} in the folder ` +
                                   `${target.name} are as they were. Save again to be asked again, or download each file with its own button.`]);
      }
    }

    // Every file is written before any is committed: a stream commits on close, and drops what
    // it was given on abort.
    const streams = [];
    // Drops the streams not committed, from `first` on, and the files from `first` on that the
    // save made.
    const abortFrom = async (first, streamsFirst = first) => {
      for (const stream of streams.slice(streamsFirst)) {
        try {
          await stream.abort();
        } catch (error) {
          // Already dropped.
        }
      }
      // A file the save made, empty, goes again: what was not committed is left as it was.
      for (const plan of plans.slice(first)) {
        if (plan.now) continue;
        try {
          await target.remove(plan.onDisk);
        } catch (error) {
          // Not made, or gone already.
        }
      }
    };
    for (const plan of plans) {
      try {
        const stream = await (await target.handle(plan.onDisk)).createWritable();
        streams.push(stream);
        await stream.write(plan.file.bytes);
      } catch (error) {
        await abortFrom(0);
        return outcome(false, [], [`Nothing was saved: ${plan.onDisk} could not be written (${reasonOf(error)}); it may ` +
                                   'be open in another program, or read-only. No file in the folder ' +
                                   `${target.name} was changed. Close the program that holds it, then save again.`]);
      }
    }
    const committed = [];
    for (let i = 0; i < plans.length; i++) {
      try {
        await streams[i].close();
        committed.push(plans[i]);
        target.bases.set(baseKey(plans[i].onDisk), plans[i].file.bytes);
      } catch (error) {
        await abortFrom(i, i + 1);
        const left = plans.slice(i).map((plan) => plan.onDisk);
        const lines = [`${plans[i].onDisk} could not be written (${reasonOf(error)}), so ${listed(left)} ` +
                       `${left.length === 1 ? 'is' : 'are'} as before in the folder ${target.name}.`];
        if (committed.length > 0) {
          lines.unshift(`Saved only ${listed(committed.map((plan) => plan.onDisk))}.`);
          lines.push('The files in the folder no longer agree with each other: save again once the folder can be written.');
        } else {
          lines.unshift('Nothing was saved.');
          lines.push('Save again once the folder can be written.');
        }
        return outcome(false, committed.map((plan) => plan.file.name), lines);
      }
    }

    // Read back: "Saved" only for what the folder now holds.
    const differ = [];
    for (const plan of committed) {
      try {
        const back = await (await target.handle(plan.onDisk)).getFile();
        if (!Work.sameBytes(new Uint8Array(await back.arrayBuffer()), plan.file.bytes)) {
          differ.push(`${plan.onDisk} reads back as ${sizeText(back.size)}, not the ${sizeText(plan.file.bytes.length)} written`);
        }
      } catch (error) {
        differ.push(`${plan.onDisk} could not be read back (${reasonOf(error)})`);
      }
    }
    if (differ.length > 0) {
      return outcome(false, [], [`Written ${target.where}, but ${differ.join('; ')}. The files may not be as the page ` +
                                 'shows them: save again, or check the folder.']);
    }
    return outcome(true, plans.map((plan) => plan.file.name),
                   [`Saved ${plans.map((plan) => plan.onDisk).join(', ')} ${target.where}${keptNote(files)}.`]);
  }

  /// What a save says of the modder's own script among `files`, written in place: '' where there
  /// is none.
  function keptNote(files) {
    const own = files.find((file) => file.keptLines !== undefined);
    return own ? `: the level texts written into ${own.name} in place, and ${plural(own.keptLines, 'other line')} ` +
                 'of it kept byte for byte' : '';
  }

  // Downloads are handed to the browser one at a time, a while apart: WebKit (WebKitGTK's
  // browsers at least) drops a download that another follows before it has taken it over (of
  // "Save all three" only the last file arrived), and tells the page nothing when it has.
  const downloadSpacing = 1000;
  let downloadsHanded = Promise.resolve();
  let lastHanded = -Infinity;

  /// Offers `bytes` for download as `name`; resolves once the browser has been handed it.
  function download(bytes, name) {
    const hand = async () => {
      const wait = lastHanded + downloadSpacing - Date.now();
      if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
      const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      const link = document.createElement('a');
      link.href = url;
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      lastHanded = Date.now();
      setTimeout(() => URL.revokeObjectURL(url), 10000);
    };
    // One that failed holds up none after it.
    downloadsHanded = downloadsHanded.then(hand, hand);
    return downloadsHanded;
  }

  return {
    create, readFolder, folderTarget, saveFiles, keptNote, download, sizeText, notAList, leftAlone, listTitle, plural, count,
    mostLevels,
  };
})();

if (typeof module === 'object' && module.exports) module.exports = PageFiles;
