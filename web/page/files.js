'use strict';
// The modder's files: telling apart what was opened (lists of which episode, a patch script,
// anything else), reading lists and scripts into rows, reading an opened folder, and saving into
// it or as downloads. It knows the programs' code (`lvltext`, the compiled module or a stand-in)
// and the browser's file objects, never the page's elements.

const PageFiles = (() => {
  const { listKinds, scriptNotes } = typeof PageWork === 'undefined' ? require('./work.js') : PageWork;
  const Hex = typeof TextBytes === 'undefined' ? require('./text_bytes.js') : TextBytes;

  // A list of one entry text per level is a few kilobytes; anything far larger is the wrong
  // file, and is refused before it is read.
  const largestListFile = 1024 * 1024;
  const mostListLines = 1000;
  // A script of a thousand levels is under a megabyte; the reader refuses one past 16 MB.
  const largestScriptFile = 16 * 1024 * 1024;

  const listTitle = { entries: 'entry text', names: 'name' };
  const plural = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;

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
      return { loaded, messages, failed };
    }

    /// Reads a patch script as the levels it sets: `target` holds the rows of each list, as the
    /// lists lvltext-lists writes from it, with what the script could not give beside the rows it
    /// concerns (and, of no row, in `told`). A script that cannot be read gives `refused`, the
    /// messages that say why.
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
      for (const note of read.notes) {
        // A slot the script does not set is a line the list holds only to reach a later one; the
        // page says so beside it already.
        if (read[note.list][note.level - 1] && read[note.list][note.level - 1].scriptLine === null) continue;
        for (let level = note.level; level <= note.lastLevel; level++) beside(note.list, level, `From ${name}: ${note.what}.`);
      }
      return { target, told, entryLines: read.entries.length, nameLines: read.names.length };
    }

    return { sortFiles, readLists, readScript };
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

  /// Writes the files into the open folder, asking (`confirm`) before it replaces one that changed
  /// on disk since it was read or written here. `findListName` tells the file the programs would
  /// read for a name. The names written.
  async function saveIntoFolder(folder, files, confirm, findListName) {
    const names = [];
    const existing = [];
    for await (const [name, handle] of folder.directory.entries()) if (handle.kind === 'file') existing.push(name);
    for (const { name, bytes } of files) {
      // A list is written over the file the programs would read, whatever its case.
      const onDisk = findListName(existing, name) || name;
      const handle = await folder.directory.getFileHandle(onDisk, { create: true });
      const now = await handle.getFile();
      const before = folder.seen.get(onDisk);
      const changedMeanwhile = existing.includes(onDisk) &&
        (!before || before.size !== now.size || before.lastModified !== now.lastModified);
      if (changedMeanwhile && before !== undefined &&
          !confirm(`${onDisk} changed on disk since it was opened here. Replace it with the page's?`)) {
        continue;
      }
      if (changedMeanwhile && before === undefined && !/PATCHFILE/i.test(name) &&
          !confirm(`${onDisk} is already in the folder and was not opened here. Replace it?`)) {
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

  return { create, readFolder, saveIntoFolder, download, sizeText, notAList, leftAlone, listTitle, plural };
})();

if (typeof module === 'object' && module.exports) module.exports = PageFiles;
