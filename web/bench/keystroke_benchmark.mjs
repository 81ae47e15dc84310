// How long the page takes to answer one keystroke with 25 entry texts and 25 names: from the
// input event (the text turned into bytes, the change applied and kept in the history, the lists
// sent to the check's worker) to the room, rows and save button showing the new report, with the
// style and layout the browser then needs; and how long of that the page's own thread is held by
// the handler. The same for Ctrl+Z and Ctrl+Shift+Z on that typing. Then how long opening a list
// of 1000 lines takes until its report is shown. One frame at 60 Hz is 16.7 ms. Measures;
// asserts nothing.
import { launch, openPage } from '../tests/harness.mjs';

const keystrokes = Number(process.env.KEYSTROKES || 500);
const openings = Number(process.env.OPENINGS || 10);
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

console.log('One keystroke on 25 entry texts and 25 names (one frame at 60 Hz is 16.7 ms):');
// Texts that fit, and longer ones that do not: then the check also works out what to shorten.
await measure((level) => `Level ${level}: mind the gap_and the rocks`);
await measure((level) => `Level ${level}: mind the gap_and the rocks at the ${level * 7} mark`);
await measureOpening();
await browser.close();
