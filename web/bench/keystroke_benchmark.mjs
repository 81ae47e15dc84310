// How long the page takes to answer one keystroke with 25 entry texts and 25 names: from the
// input event (the text turned into bytes, the change applied and kept in the history, the lists
// sent to the check's worker) to the room, rows and save button showing the new report, with the
// style and layout the browser then needs; and how long of that the page's own thread is held by
// the handler. The same for Ctrl+Z and Ctrl+Shift+Z on that typing. Then how long opening a list
// of 1000 lines takes until its report is shown. Then, on work of 1000 and of 5000 levels: a
// keystroke until the room's figure changes; inserting, moving and removing a level and undoing
// each, until the rows and the room's figures show it and until the whole report does; and 20
// keys typed 30 ms apart, until the page has settled. One frame at 60 Hz is 16.7 ms. Measures;
// asserts nothing.
import { launch, openPage, reload } from '../tests/harness.mjs';

const keystrokes = Number(process.env.KEYSTROKES || 500);
const openings = Number(process.env.OPENINGS || 10);
// Each level change and its undo, and each burst of typing, this many times per size.
const levelChanges = Number(process.env.LEVEL_CHANGES || 10);
const bursts = Number(process.env.BURSTS || 5);
const sizes = (process.env.LEVELS || '1000,5000').split(',').map(Number);
const browser = await launch();
const page = await openPage(browser);

const summary = (times) => {
  times.sort((a, b) => a - b);
  const at = (fraction) => times[Math.min(times.length - 1, Math.floor(fraction * times.length))];
  return `median ${at(0.5).toFixed(2)} ms, 95th percentile ${at(0.95).toFixed(2)} ms, ` +
         `slowest ${times[times.length - 1].toFixed(2)} ms`;
};

async function measure(entryText) {
  await page.click('#start-empty');
  for (let level = 1; level <= 25; level++) {
    await page.click('#add-level');
    await page.fill(`#entries-${level}`, entryText(level));
    await page.fill(`#names-${level}`, level % 5 === 0 ? 'the rocks' : `The ${level}th cave`);
  }
  const times = await page.evaluate(async (count) => {
    const input = document.getElementById('entries-13');
    const base = input.value;
    const times = { blocked: [], updated: [], undone: [] };
    const settle = async (start) => {
      await window.lvltextPage.whenSettled();
      void document.body.offsetHeight; // style and layout, as the next frame would need them
      return performance.now() - start;
    };
    for (let i = 0; i < count; i++) {
      input.value = base + 'abcdefghij'.slice(0, i % 10);
      const start = performance.now();
      input.dispatchEvent(new Event('input', { bubbles: true }));
      times.blocked.push(performance.now() - start);
      times.updated.push(await settle(start));
    }
    for (let i = 0; i < count; i++) {
      const start = performance.now();
      input.dispatchEvent(new KeyboardEvent('keydown', {
        key: 'z', ctrlKey: true, shiftKey: i % 2 === 1, bubbles: true, cancelable: true,
      }));
      times.undone.push(await settle(start));
    }
    return times;
  }, keystrokes);
  console.log(`${await page.textContent('#room-line')}, ${keystrokes} keystrokes:`);
  console.log(`  until the room and rows show the new report: ${summary(times.updated)}`);
  console.log(`  of which the page's own thread is busy in the handler: ${summary(times.blocked)}`);
  console.log(`  undo and redo of that typing, until shown: ${summary(times.undone)}`);
}

/// Opening a list of 1000 lines, dropped on an empty page, until its report and rows are shown.
async function measureOpening() {
  const times = await page.evaluate(async (count) => {
    const times = [];
    for (let i = 0; i < count; i++) {
      const lines = [];
      for (let line = 1; line <= 1000; line++) lines.push(`Level ${line}: the long way round_past the ${line * 7 + i} mark`);
      const data = new DataTransfer();
      data.items.add(new File([lines.join('\r\n') + '\r\n'], '6ENTER.TXT'));
      // Into an empty page each time, as a modder opens a list: every level is drawn anew. The
      // pieces of work the benchmark leaves would fill the browser's storage.
      document.getElementById('start-empty').click();
      localStorage.clear();
      await window.lvltextPage.whenSettled();
      await new Promise((resolve) => setTimeout(resolve, 50));
      document.querySelector('#messages').textContent = '';
      const start = performance.now();
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
      while (!/^Opened /.test(document.querySelector('#messages').textContent)) {
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
      await window.lvltextPage.whenSettled();
      void document.body.offsetHeight;
      times.push(performance.now() - start);
    }
    return times;
  }, openings);
  console.log(`Opening a list of 1000 lines (${await page.textContent('#room-line')}), ${openings} times:`);
  console.log(`  in order: ${times.map((time) => time.toFixed(0)).join(', ')} ms`);
  console.log(`  until its report and rows are shown: ${summary(times)}`);
}

/// A page whose work is `levels` levels, each with an entry text and a name, as the browser keeps
/// it: the page restores it when it loads, as after a reload. (However large the work, this is
/// how a page comes to hold it when the modder comes back to it.)
async function pageWithLevels(levels) {
  const scalePage = await openPage(browser);
  await scalePage.evaluate((levels) => {
    const hex = (text) => Array.from(new TextEncoder().encode(text), (b) => b.toString(16).padStart(2, '0')).join('');
    const entries = [];
    const names = [];
    for (let level = 1; level <= levels; level++) {
      entries.push(hex(`Level ${level}: the long way round_past the ${level * 7} mark`));
      names.push(hex(`The ${level}th cave`));
    }
    const id = 'benchmark';
    const changedAt = Date.now();
    localStorage.clear();
    localStorage.setItem(`lvltext.piece.${id}`,
                         JSON.stringify({ revision: 1, episode: 6, levels, changedAt, saved: false, entries, names }));
    localStorage.setItem('lvltext.pieces',
                         JSON.stringify({ [id]: { episode: 6, levels, changedAt, saved: false, revision: 1 } }));
    sessionStorage.setItem('lvltext.tab-piece', id);
  }, levels);
  const start = Date.now();
  await reload(scalePage);
  const restored = Date.now() - start;
  const shown = await scalePage.$$eval('#level-list > li', (items) => items.length);
  if (shown !== levels) throw new Error(`the page shows ${shown} levels, not ${levels}`);
  return { scalePage, restored };
}

/// Keys, level changes and bursts of typing in the middle of `levels` levels.
async function measureAtScale(levels) {
  const { scalePage, restored } = await pageWithLevels(levels);
  const middle = Math.ceil(levels / 2);
  const times = await scalePage.evaluate(async ({ middle, keys, changes, bursts }) => {
    const page = window.lvltextPage;
    const roomLine = document.getElementById('room-line');
    const layout = () => void document.body.offsetHeight; // as the next frame would need it
    const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    // Kept in storage between measurements, as a pause in typing would: each measurement starts
    // with nothing left to do.
    const quiet = async () => {
      await page.whenSettled();
      page.storeNow();
      await pause(0);
    };
    /// Resolves once the room's figure differs from `before`; fails when the page settles first.
    const roomChange = (before) => new Promise((resolve, reject) => {
      const observer = new MutationObserver(() => {
        if (roomLine.textContent === before) return;
        observer.disconnect();
        resolve();
      });
      observer.observe(roomLine, { childList: true, characterData: true, subtree: true });
      page.whenSettled().then(() => {
        if (roomLine.textContent !== before) return;
        observer.disconnect();
        reject(new Error(`the room's figure stayed ${before}`));
      });
    });
    const fieldAt = (level) => document.getElementById(`entries-${level}`);
    const type = (input, text) => {
      input.value = text;
      input.dispatchEvent(new Event('input', { bubbles: true }));
    };
    const times = { key: [], keyBlocked: [], burstFromFirst: [], burstFromLast: [], burstLongest: [] };
    for (const name of ['insert', 'move', 'remove', 'undo']) times[name] = { shown: [], settled: [] };

    const input = fieldAt(middle);
    const base = input.value;
    for (let i = 0; i < keys; i++) {
      await quiet();
      const before = roomLine.textContent;
      const start = performance.now();
      // Each key makes the text one to five bytes longer than the base: never the length before.
      type(input, base + 'x'.repeat(1 + (i % 5)));
      times.keyBlocked.push(performance.now() - start);
      await roomChange(before);
      layout();
      times.key.push(performance.now() - start);
    }

    // Until the rows and the room's figures show the change, and until the whole report does.
    const timed = async (list, act) => {
      await quiet();
      const start = performance.now();
      act();
      // A page that shows the figures only with the report: until then.
      await (page.whenFiguresShown ? page.whenFiguresShown() : page.whenSettled());
      layout();
      list.shown.push(performance.now() - start);
      await page.whenSettled();
      layout();
      list.settled.push(performance.now() - start);
    };
    const click = (selector) => document.querySelector(selector).click();
    const undo = () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', ctrlKey: true, bubbles: true, cancelable: true }));
    for (let i = 0; i < changes; i++) {
      await timed(times.insert, () => click(`#level-${middle} .insert-before`));
      await timed(times.undo, undo);
      await timed(times.move, () => click(`#level-${middle} .move-down`));
      await timed(times.undo, undo);
      await timed(times.remove, () => click(`#level-${middle} .remove`));
      await timed(times.undo, undo);
    }

    // 20 keys 30 ms apart, as someone types: until the rows and the report show the last key.
    // The longest task the page's thread ran meanwhile is how long a key could wait to be shown.
    for (let burst = 0; burst < bursts; burst++) {
      await quiet();
      await pause(2000); // a pause: this burst is a new step of the history, as it is for a person
      const tasks = [];
      const observer = new PerformanceObserver((list) => tasks.push(...list.getEntries().map((entry) => entry.duration)));
      try {
        observer.observe({ type: 'longtask' });
      } catch (error) {
        // No long tasks measured in this browser.
      }
      const field = fieldAt(middle + burst + 1);
      const text = field.value;
      const first = performance.now();
      let last = first;
      for (let key = 0; key < 20; key++) {
        const due = first + key * 30;
        if (performance.now() < due) await pause(due - performance.now());
        last = performance.now();
        type(field, text + 'abcdefghijklmnopqrst'.slice(0, key + 1));
      }
      await page.whenSettled();
      layout();
      const end = performance.now();
      observer.takeRecords().forEach((entry) => tasks.push(entry.duration));
      observer.disconnect();
      times.burstFromFirst.push(end - first);
      times.burstFromLast.push(end - last);
      times.burstLongest.push(tasks.length > 0 ? Math.max(...tasks) : 0);
    }
    return times;
  }, { middle, keys: Math.min(keystrokes, 50), changes: levelChanges, bursts });
  const line = await scalePage.textContent('#room-line');
  console.log(`${levels} levels (${line}; restored and shown in ${restored} ms), in level ${middle}:`);
  console.log(`  a keystroke until the room's figure changes (${times.key.length}): ${summary(times.key)}`);
  console.log(`    of which the page's own thread is busy in the handler: ${summary(times.keyBlocked)}`);
  for (const [name, list] of [['inserting a level', times.insert], ['moving a level down', times.move],
                              ['removing a level', times.remove], ['undoing each of those', times.undo]]) {
    console.log(`  ${name} (${list.settled.length}), until its rows and the room's figures are shown: ` +
                `${summary(list.shown)}`);
    console.log(`    until the whole report is shown: ${summary(list.settled)}`);
  }
  console.log(`  20 keys typed 30 ms apart (${bursts} times), until the rows and report show the last:`);
  console.log(`    after the first key: ${summary(times.burstFromFirst)}`);
  console.log(`    after the last key: ${summary(times.burstFromLast)}`);
  console.log(`    the longest task of the page's thread meanwhile: ${summary(times.burstLongest)}`);
  await scalePage.context().close();
}

console.log('One keystroke on 25 entry texts and 25 names (one frame at 60 Hz is 16.7 ms):');
// Texts that fit, and longer ones that do not: then the check also works out what to shorten.
await measure((level) => `Level ${level}: mind the gap_and the rocks`);
await measure((level) => `Level ${level}: mind the gap_and the rocks at the ${level * 7} mark`);
await measureOpening();
await page.context().close();
for (const levels of sizes) await measureAtScale(levels);
await browser.close();
