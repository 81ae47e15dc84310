// How long the page takes to answer one keystroke with 25 entry texts and 25 names: from the
// input event (the text turned into bytes, the work stored, the lists sent to the check's
// worker) to the room, rows and save button showing the new report, with the style and layout
// the browser then needs; and how long of that the page's own thread is held by the handler.
// One frame at 60 Hz is 16.7 ms. Measures; asserts nothing.
import { launch, openPage } from '../tests/harness.mjs';

const keystrokes = Number(process.env.KEYSTROKES || 500);
const browser = await launch();
const page = await openPage(browser);

async function measure(entryText) {
  await page.click('#start-empty');
  for (let level = 1; level <= 25; level++) {
    await page.click('#add-level');
    await page.fill(`#entries-${level}`, entryText(level));
    await page.fill(`#names-${level}`, level % 5 === 0 ? 'the rocks' : `The ${level}th cave`);
  }
  const { blocked, updated } = await page.evaluate(async (count) => {
    const input = document.getElementById('entries-13');
    const base = input.value;
    const blocked = [];
    const updated = [];
    for (let i = 0; i < count; i++) {
      input.value = base + 'abcdefghij'.slice(0, i % 10);
      const start = performance.now();
      input.dispatchEvent(new Event('input', { bubbles: true }));
      blocked.push(performance.now() - start);
      await window.lvltextPage.whenSettled();
      void document.body.offsetHeight; // style and layout, as the next frame would need them
      updated.push(performance.now() - start);
    }
    return { blocked, updated };
  }, keystrokes);
  const summary = (times) => {
    times.sort((a, b) => a - b);
    const at = (fraction) => times[Math.min(times.length - 1, Math.floor(fraction * times.length))];
    return `median ${at(0.5).toFixed(2)} ms, 95th percentile ${at(0.95).toFixed(2)} ms, ` +
           `slowest ${times[times.length - 1].toFixed(2)} ms`;
  };
  console.log(`${await page.textContent('#room-line')}, ${keystrokes} keystrokes:`);
  console.log(`  until the room and rows show the new report: ${summary(updated)}`);
  console.log(`  of which the page's own thread is busy in the handler: ${summary(blocked)}`);
}

console.log('One keystroke on 25 entry texts and 25 names (one frame at 60 Hz is 16.7 ms):');
// Texts that fit, and longer ones that do not: then the check also works out what to shorten.
await measure((level) => `Level ${level}: mind the gap_and the rocks`);
await measure((level) => `Level ${level}: mind the gap_and the rocks at the ${level * 7} mark`);
await browser.close();
