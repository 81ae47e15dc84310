// The page as it is seen: at 200 % zoom of a 1280x800 window and on a 360 pixel wide phone, the
// room is in sight on first view, an empty page says what to do first, the list of what to
// shorten says by how much the texts are over and keeps its wrapped items in line; the outline
// shown while files are dragged covers the window. Screenshots of each are kept.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, openLists, listsOf, settled, room, screenshotPath } from './harness.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

// 200 % zoom of a 1280x800 window lays the page out in 640x400 CSS pixels.
const windows = [
  { name: 'zoom-200', viewport: { width: 640, height: 400 }, deviceScaleFactor: 2 },
  { name: '360px', viewport: { width: 360, height: 640 }, deviceScaleFactor: 1 },
];

/// Where `selector`'s box is, against the window.
async function box(page, selector) {
  return page.$eval(selector, (element) => {
    const { top, bottom, left, right } = element.getBoundingClientRect();
    return { top, bottom, left, right, height: window.innerHeight, width: window.innerWidth };
  });
}

const inSight = (where) => where.top >= 0 && where.bottom <= where.height && where.bottom > where.top;

for (const { name, viewport, deviceScaleFactor } of windows) {
  test(`${name}: an empty page says what to do first, and the room is in sight on first view`, async () => {
    const page = await openPage(browser, { viewport, deviceScaleFactor });
    const verdict = await page.textContent('#verdict');
    assert.match(verdict, /^No levels yet\. To begin, open your lists \(6ENTER\.TXT and 6NAMES\.TXT\) .*"Add a level"/);
    assert.ok(inSight(await box(page, '#verdict')), JSON.stringify(await box(page, '#verdict')));
    assert.ok(inSight(await box(page, '#room-line')));
    await page.screenshot({ path: screenshotPath(`layout-empty-${name}.png`) });
    // Once there is a level, the check's verdict stands there.
    await page.click('#add-level');
    await settled(page);
    assert.match(await page.textContent('#verdict'), /^The texts fit/);
    await page.click('#start-empty');
    await settled(page);
    assert.equal(await page.textContent('#verdict'), verdict);
    await page.context().close();
  });

  test(`${name}: texts over the room: the figure in sight, bytes over beside what to shorten, wrapped items in line`, async () => {
    const page = await openPage(browser, { viewport, deviceScaleFactor });
    await openLists(page, listsOf('check_shorten_first_repeats_5'));
    const { used, available } = await room(page);
    assert.ok(used > available);
    await page.evaluate(() => window.scrollTo(0, 0));
    assert.ok(inSight(await box(page, '#room-line')), JSON.stringify(await box(page, '#room-line')));
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `${overflow} pixels too wide`);

    // "Shorten first" and, on the same line, by how much the texts are over.
    assert.equal(await page.textContent('#shorten-over'), `${used - available} bytes over`);
    const [title, over] = await page.$eval('#shorten-heading', (heading) => {
      const range = document.createRange();
      range.selectNodeContents(heading.firstChild);
      const { top, bottom } = range.getBoundingClientRect();
      const span = heading.querySelector('#shorten-over').getBoundingClientRect();
      return [{ top, bottom }, { top: span.top, bottom: span.bottom }];
    });
    assert.ok(over.top < title.bottom && title.top < over.bottom, JSON.stringify({ title, over }));

    // Each line of a suggestion starts where its first line does: right after its number.
    const items = await page.$$eval('#shorten-list li', (list) => list.map((item) => {
      const range = document.createRange();
      range.selectNodeContents(item.querySelector('button'));
      const lines = new Map();
      for (const rect of range.getClientRects()) {
        if (rect.width === 0) continue;
        const top = Math.round(rect.top);
        lines.set(top, Math.min(lines.has(top) ? lines.get(top) : Infinity, rect.left));
      }
      const content = item.getBoundingClientRect().left + parseFloat(getComputedStyle(item).paddingLeft);
      return { text: item.textContent, content, lefts: Array.from(lines.values()) };
    }));
    assert.ok(items.length > 0);
    for (const item of items) {
      for (const left of item.lefts) assert.ok(Math.abs(left - item.content) < 1, JSON.stringify(item));
    }
    if (name === '360px') assert.ok(items.some((item) => item.lefts.length > 1), 'no suggestion wraps');
    // And its number stands beside its first line, not its last.
    const list = await page.$eval('#shorten-list', (ol) => {
      const top = ol.getBoundingClientRect().top;
      return Array.from(ol.children, (item) => {
        const range = document.createRange();
        range.selectNodeContents(item.querySelector('button'));
        const rects = Array.from(range.getClientRects()).filter((rect) => rect.width > 0);
        const first = Math.min(...rects.map((rect) => rect.top));
        const bottom = Math.max(...rects.filter((rect) => rect.top < first + 1).map((rect) => rect.bottom));
        const box = item.getBoundingClientRect();
        return { text: item.textContent, top: box.top - top, bottom: box.bottom - top,
                 numberRight: box.left - ol.getBoundingClientRect().left,
                 firstLine: { top: first - top, bottom: bottom - top } };
      });
    });
    const picture = (await page.locator('#shorten-list').screenshot()).toString('base64');
    for (const item of list) {
      const rows = await inkRows(page, picture, item);
      assert.ok(rows.length > 0, `no number drawn beside ${item.text}`);
      assert.ok(rows[0] >= item.firstLine.top - 1 && rows[rows.length - 1] <= item.firstLine.bottom + 1,
                JSON.stringify({ item, rows: [rows[0], rows[rows.length - 1]] }));
    }
    await page.screenshot({ path: screenshotPath(`layout-over-${name}.png`) });
    await page.context().close();
  });
}

/// `measure(pixels, arg, scale)` run in the page on the decoded `png`: `pixels` as a canvas gives
/// them, `scale` the device pixels per CSS pixel. `measure` uses nothing but its arguments.
async function measurePicture(page, png, measure, arg) {
  return page.evaluate(async ({ png, measure, arg }) => {
    const image = new Image();
    image.src = `data:image/png;base64,${png}`;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, image.width, image.height);
    return new Function(`return (${measure});`)()(pixels, arg, window.devicePixelRatio);
  }, { png, measure: measure.toString(), arg });
}

/// The rows, in CSS pixels from the top of `png` (a screenshot of an element), where ink is drawn
/// left of `region.numberRight` between `region.top` and `region.bottom`: where a list item's
/// number is.
async function inkRows(page, png, region) {
  return measurePicture(page, png, ({ data, width }, region, scale) => {
    const rows = [];
    for (let y = Math.ceil(region.top * scale); y < Math.floor(region.bottom * scale); y++) {
      for (let x = 0; x < Math.floor(region.numberRight * scale); x++) {
        const at = 4 * (y * width + x);
        if (data[at] + data[at + 1] + data[at + 2] < 300) {
          rows.push(y / scale);
          break;
        }
      }
    }
    return rows;
  }, region);
}

/// For each edge of a screenshot of the window, the share of its length drawn in `colour` within
/// `depth` pixels of the edge.
async function edgeCoverage(page, colour, depth) {
  const png = (await page.screenshot()).toString('base64');
  return measurePicture(page, png, ({ data, width, height }, { colour, depth }) => {
    const painted = (x, y) => {
      const at = 4 * (y * width + x);
      return Math.abs(data[at] - colour[0]) + Math.abs(data[at + 1] - colour[1]) +
             Math.abs(data[at + 2] - colour[2]) < 30;
    };
    const share = (length, hit) => {
      let hits = 0;
      for (let i = 0; i < length; i++) {
        for (let d = 0; d < depth; d++) if (hit(i, d)) { hits++; break; }
      }
      return hits / length;
    };
    return {
      top: share(width, (x, d) => painted(x, d)),
      bottom: share(width, (x, d) => painted(x, height - 1 - d)),
      left: share(height, (y, d) => painted(d, y)),
      right: share(height, (y, d) => painted(width - 1 - d, y)),
    };
  }, { colour, depth });
}

test('the outline shown while files are dragged covers the window, wherever the page is scrolled', async () => {
  // Wider than the page's column, and scrolled half way down its levels.
  const page = await openPage(browser, { viewport: { width: 1280, height: 800 } });
  await openLists(page, listsOf('more_than_25_names_6'));
  await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight / 2));
  const accent = [0x0b, 0x5c, 0xad];
  const before = await edgeCoverage(page, accent, 6);
  for (const edge of Object.values(before)) assert.ok(edge < 0.05, JSON.stringify(before));
  await page.dispatchEvent('body', 'dragover', {});
  await page.screenshot({ path: screenshotPath('layout-dragging.png') });
  const dragging = await edgeCoverage(page, accent, 6);
  // A dashed line: about half of each edge is drawn.
  for (const edge of Object.values(dragging)) assert.ok(edge > 0.35, JSON.stringify(dragging));
  await page.dispatchEvent('body', 'dragleave', {});
  const after = await edgeCoverage(page, accent, 6);
  for (const edge of Object.values(after)) assert.ok(edge < 0.05, JSON.stringify(after));
  await page.context().close();
});
