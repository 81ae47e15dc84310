// How long the page takes to answer one keystroke with 25 entry texts and 25 names: the input
// handler (the text turned into bytes, the work stored, the check run, the rows, room and save
// button updated) and the style and layout the browser then needs. One frame at 60 Hz is
// 16.7 ms. Measures; asserts nothing.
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
  const times = await page.evaluate((count) => {
    const input = document.getElementById('entries-13');
    const base = input.value;
    const times = [];
    for (let i = 0; i < count; i++) {
      input.value = base + 'abcdefghij'.slice(0, i % 10);
      const start = performance.now();
      input.dispatchEvent(new Event('input', { bubbles: true }));
      void document.body.offsetHeight; // style and layout, as the next frame would need them
      times.push(performance.now() - start);
    }
    return times;
  }, keystrokes);
  times.sort((a, b) => a - b);
  const at = (fraction) => times[Math.min(times.length - 1, Math.floor(fraction * times.length))];
  console.log(`${await page.textContent('#room-line')}, ${keystrokes} keystrokes: ` +
              `median ${at(0.5).toFixed(2)} ms, 95th percentile ${at(0.95).toFixed(2)} ms, ` +
              `slowest ${times[times.length - 1].toFixed(2)} ms`);
}

console.log('One keystroke on 25 entry texts and 25 names (one frame at 60 Hz is 16.7 ms):');
// Texts that fit, and longer ones that do not: then the check also works out what to shorten.
await measure((level) => `Level ${level}: mind the gap_and the rocks`);
await measure((level) => `Level ${level}: mind the gap_and the rocks at the ${level * 7} mark`);
await browser.close();
