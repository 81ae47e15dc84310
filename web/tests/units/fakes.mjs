// Stand-ins for what the page's units are given in the browser: a Storage, a folder opened with
// the directory picker, and the few calls of the programs' compiled code that the units make.
// The units themselves are loaded as the page loads them, one script each.
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);

/// The page's unit `name` (web/page/<name>.js).
export function unit(name) {
  return require(`../../page/${name}.js`);
}

/// A Storage of strings, as localStorage and sessionStorage are; `full()` makes every later write
/// fail as a full storage does.
export class FakeStorage {
  constructor() {
    this.items = new Map();
    this.refuse = false;
  }

  getItem(key) {
    return this.items.has(key) ? this.items.get(key) : null;
  }

  setItem(key, value) {
    if (this.refuse) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    this.items.set(key, String(value));
  }

  removeItem(key) {
    this.items.delete(key);
  }

  full() {
    this.refuse = true;
  }
}

const bytesOf = (text) => new Uint8Array(Buffer.from(text, 'latin1'));
export const textOf = (bytes) => Buffer.from(bytes).toString('latin1');
export { bytesOf };

/// A work value of these rows (text, or null for a line held only to reach a later one).
export function workOf(entries, names, episode = 6) {
  const PageWork = unit('work');
  const work = PageWork.emptyWork(episode);
  work.entries.rows = entries.map((row) => (row === null ? null : bytesOf(row)));
  work.names.rows = names.map((row) => (row === null ? null : bytesOf(row)));
  work.levels = PageWork.levelCount(work);
  return work;
}

/// A File as the browser gives one: its name, size, time and bytes.
export function fakeFile(name, text, lastModified = 1000) {
  return new File([bytesOf(text)], name, { lastModified });
}

/// A folder for the directory picker's handle: files by name, each with its bytes and time.
/// `failWrite(name, why)` makes writing that file fail as a file locked by another program does;
/// `vanish()` removes the folder; `writes` tells what was committed, in order.
export function fakeFolder(name, files) {
  const disk = new Map();
  let clock = 1000;
  const failing = new Map();
  let gone = false;
  const writes = [];
  for (const [fileName, text] of Object.entries(files)) {
    disk.set(fileName, { bytes: bytesOf(text), lastModified: clock++ });
  }
  const notFound = (what) => new DOMException(`${what} was not found`, 'NotFoundError');
  const fileHandle = (fileName) => ({
    kind: 'file', name: fileName,
    getFile: async () => {
      if (gone || !disk.has(fileName)) throw notFound(fileName);
      const file = disk.get(fileName);
      return new File([file.bytes], fileName, { lastModified: file.lastModified });
    },
    createWritable: async () => {
      if (gone) throw notFound(name);
      if (failing.has(fileName) && failing.get(fileName).at === 'open') {
        throw new DOMException(failing.get(fileName).why, 'NoModificationAllowedError');
      }
      const parts = [];
      let state = 'open';
      return {
        write: async (data) => {
          if (failing.has(fileName) && failing.get(fileName).at === 'write') {
            throw new DOMException(failing.get(fileName).why, 'NoModificationAllowedError');
          }
          parts.push(new Uint8Array(data instanceof Blob ? await data.arrayBuffer() : data));
        },
        close: async () => {
          if (state !== 'open') throw new TypeError('closed');
          state = 'closed';
          if (gone) throw notFound(name);
          disk.set(fileName, { bytes: new Uint8Array(Buffer.concat(parts)), lastModified: clock++ });
          writes.push(fileName);
        },
        abort: async () => { state = 'aborted'; },
      };
    },
  });
  return {
    handle: {
      kind: 'directory', name,
      entries: async function* entries() {
        if (gone) throw notFound(name);
        for (const fileName of [...disk.keys()]) yield [fileName, fileHandle(fileName)];
      },
      getFileHandle: async (fileName, options = {}) => {
        if (gone) throw notFound(name);
        if (!disk.has(fileName)) {
          if (!options.create) throw notFound(fileName);
          disk.set(fileName, { bytes: new Uint8Array(0), lastModified: clock++ });
        }
        return fileHandle(fileName);
      },
      removeEntry: async (fileName) => {
        if (gone || !disk.has(fileName)) throw notFound(fileName);
        disk.delete(fileName);
      },
    },
    text: (fileName) => (disk.has(fileName) ? textOf(disk.get(fileName).bytes) : undefined),
    names: () => [...disk.keys()].sort(),
    change: (fileName, text) => disk.set(fileName, { bytes: bytesOf(text), lastModified: clock++ }),
    failWrite: (fileName, why, at = 'write') => failing.set(fileName, { why, at }),
    vanish: () => { gone = true; },
    writes,
  };
}

const profiles = {
  6: { episode: 6, program: 'lvltext6', entryListFile: '6ENTER.TXT', nameListFile: '6NAMES.TXT',
       patchScriptFile: 'Q6PATCHFILE.TXT', nameSlots: 25 },
  5: { episode: 5, program: 'lvltext5', entryListFile: '5ENTER.TXT', nameListFile: '5NAMES.TXT',
       patchScriptFile: 'Q5PATCHFILE.TXT', nameSlots: 25 },
};

/// The calls of the programs' code the units make, by simple rules: names found in any case,
/// lists read by LF with CR dropped.
export const fakeLvltext = {
  profile: (episode) => profiles[episode === 5 ? 5 : 6],
  findListName: (names, wanted) => names.find((name) => name.toUpperCase() === wanted.toUpperCase()) || '',
  readList: (bytes) => {
    const text = textOf(bytes);
    const lines = text === '' ? [] : text.replace(/\n$/, '').split('\n').map((line) => bytesOf(line.replace(/\r$/, '')));
    return { lines, failure: '' };
  },
};
