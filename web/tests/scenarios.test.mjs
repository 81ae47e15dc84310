// Every program scenario of the end-to-end tests, through the page: its lists opened with the
// file chooser, the script saved with the button. A script that the program completes must
// come out byte for byte; an incomplete one must not be offered at all.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, openPage, settled, downloadFrom, dataDir } from './harness.mjs';

// A plain run, as the page's save is: not one that asks for help or the version (which write
// nothing) or writes into a mod's own script (compared with the page in script_into.test.mjs).
const plainRun = (name) => {
  const file = path.join(dataDir, name, 'arguments');
  const args = fs.existsSync(file) ? fs.readFileSync(file, 'latin1').split('\n') : [];
  return !args.some((arg) => arg === '--help' || arg === '--version' || arg.startsWith('--into'));
};
const scenarios = fs.readdirSync(dataDir).filter((name) => {
  const program = fs.readFileSync(path.join(dataDir, name, 'program'), 'latin1').trim();
  return (program === 'lvltext6' || program === 'lvltext5') && plainRun(name);
}).sort();

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

test('the scenarios are found', () => {
  assert.ok(scenarios.length >= 15, `only ${scenarios.length} scenarios`);
});

for (const scenario of scenarios) {
  test(scenario, async () => {
    const folder = path.join(dataDir, scenario);
    const episode = fs.readFileSync(path.join(folder, 'program'), 'latin1').trim() === 'lvltext6' ? 6 : 5;
    const scriptName = `Q${episode}PATCHFILE.TXT`;
    // The program writes over a script found under another case of its name; the page's
    // download always has the standard name.
    const expected = fs.readdirSync(path.join(folder, 'expected'))
      .filter((name) => name.toUpperCase() === scriptName);
    assert.equal(expected.length, 1);
    const golden = fs.readFileSync(path.join(folder, 'expected', expected[0]));
    const page = await openPage(browser);
    const inputDir = path.join(folder, 'input');
    const inputs = fs.existsSync(inputDir) ? fs.readdirSync(inputDir).map((name) => path.join(inputDir, name)) : [];
    const opensLists = inputs.some((file) => /^[56](enter|names)\.txt$/i.test(path.basename(file)));
    if (opensLists) {
      // The episode comes from the lists' names.
      await page.setInputFiles('#open-files', inputs);
      await page.waitForFunction(() => /^Opened /.test(document.querySelector('#messages').textContent));
      assert.equal(await page.isChecked(`input[name="episode"][value="${episode}"]`), true);
    } else {
      await page.check(`input[name="episode"][value="${episode}"]`);
    }
    await settled(page);
    assert.equal(await page.textContent('#save-script'), `Save ${scriptName}`);
    // A run that completes ends its script with "%end".
    const completes = golden.toString('latin1').endsWith('\r\n%end\r\n');
    if (completes) {
      const { name, bytes } = await downloadFrom(page, '#save-script');
      assert.equal(name, scriptName);
      assert.ok(bytes.equals(golden), `the saved script differs from ${scenario}'s golden script`);
      assert.equal(await page.textContent('#save-reason'), '');
    } else {
      assert.equal(await page.isDisabled('#save-script'), true);
      assert.match(await page.textContent('#save-reason'), /\S/);
    }
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
}
