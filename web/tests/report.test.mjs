// The check's report as the page shows it: the room at its limit, warnings about a whole list,
// and warnings of what some patch loaders do, beside the rows they concern.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, openPage, settled, room, checkedReport, pageReport, dataDir } from './harness.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const inputOf = (scenario) => path.join(dataDir, scenario, 'input');

async function openScenario(page, scenario) {
  const folder = inputOf(scenario);
  await page.setInputFiles('#open-files', fs.readdirSync(folder).map((name) => path.join(folder, name)));
  await page.waitForFunction(() => /^Opened /.test(document.querySelector('#messages').textContent));
  await settled(page);
}

test('texts that fill the room exactly fit: 0 left and nothing to shorten; one byte more is over', async () => {
  const page = await openPage(browser);
  await openScenario(page, 'check_exact_fit_5');
  const full = await room(page);
  assert.equal(full.line, '1167 of 1167 bytes, 0 left');
  assert.deepEqual({ used: full.used, available: full.available }, checkedReport(inputOf('check_exact_fit_5'), 5).room);
  assert.equal(await page.isVisible('#shorten-first'), false);
  assert.match(await page.textContent('#verdict'), /^The texts fit/);

  const last = await page.inputValue('#entries-10');
  await page.fill('#entries-10', `${last}!`);
  assert.equal((await room(page)).line, '1168 of 1167 bytes, 1 over');
  assert.equal(await page.isVisible('#shorten-first'), true);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a warning about a whole list, which names no line, is shown', async () => {
  const page = await openPage(browser);
  await openScenario(page, 'check_cr_only_lists_6');
  const report = await pageReport(page);
  const wholeList = report.warnings.filter((warning) => warning.kind === 'crOnlyLineEnds');
  assert.equal(wholeList.length, 1);
  assert.equal(wholeList[0].line, null);
  const checked = checkedReport(inputOf('check_cr_only_lists_6'), 6).warnings
    .find((warning) => warning.kind === 'crOnlyLineEnds');
  assert.equal(wholeList[0].message, checked.message);
  const shown = await page.$$eval('#list-warnings li', (items) => items.map((item) => item.textContent));
  assert.deepEqual(shown, [checked.message]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('what some patch loaders do with a text is warned of beside each row it concerns', async () => {
  const page = await openPage(browser);
  await openScenario(page, 'check_loader_warnings_6');
  const checked = checkedReport(inputOf('check_loader_warnings_6'), 6);
  assert.deepEqual(await pageReport(page), checked);
  const loaderKinds = new Set(['longScriptLine', 'backslashN', 'nulInText', 'hashInText']);
  const expected = {};
  for (const warning of checked.warnings) {
    if (!loaderKinds.has(warning.kind)) continue;
    const id = `${warning.list}-${warning.line}`;
    (expected[id] ||= []).push([warning.kind, warning.message]);
  }
  // Both sides of each boundary: a line of 254 bytes before CR LF, "\n" without a space, and a
  // text that shares a NUL-free one are told nothing.
  for (const id of ['entries-1', 'names-2', 'names-4', 'entries-5']) assert.equal(expected[id], undefined, id);
  for (const id of ['entries-2', 'names-3', 'names-5', 'entries-3', 'entries-6', 'entries-7', 'entries-8']) {
    assert.ok(expected[id], id);
  }
  for (const kind of ['entries', 'names']) {
    const rows = await page.$$eval(`#level-list .field.${kind} input`, (inputs) => inputs.length);
    for (let line = 1; line <= rows; line++) {
      const id = `${kind}-${line}`;
      const shown = await page.$$eval(`#${id}-warnings li`, (items) =>
        items.map((item) => [item.dataset.kind, item.textContent]));
      assert.deepEqual(shown.filter(([itemKind]) => loaderKinds.has(itemKind)), expected[id] || [], id);
    }
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
