// The edit fields show a line's bytes as text and turn the text back into bytes: both ways in
// the page itself, where a lost byte would change the saved list and script.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage } from './harness.mjs';

let browser;
let page;
before(async () => {
  browser = await launch();
  page = await openPage(browser);
});
after(async () => { await browser.close(); });

const hex = (text) => text.replace(/ /g, '');

test('bytes are shown as text where they can be, else as <XX>', async () => {
  const cases = [
    ['48656C6C6F', 'Hello'],
    ['EFBBBF41', '<EF><BB><BF>A'], // a byte order mark is shown, not hidden
    ['C3A9', 'é'], // UTF-8 of a visible character
    ['E9', '<E9>'], // not UTF-8
    ['C2A0', '<C2><A0>'], // a space that is not one
    ['EDA080', '<ED><A0><80>'], // an encoded surrogate is no character
    ['F09F9880', '\u{1F600}'],
    ['C3', '<C3>'], // a sequence cut short
    ['0900', '<09><00>'],
    ['410D', 'A<0D>'],
    ['3C34313E', '<3C>41>'], // a "<" that would read as a byte is itself shown as one
    ['3C30413E', '<0A>'], // LF cannot be in a line: "<0A>" is plain text
    ['3C3431', '<41'],
    ['3C3C34313E', '<<3C>41>'],
  ];
  for (const [bytes, shown] of cases) {
    const result = await page.evaluate((h) => TextBytes.decodeText(TextBytes.fromHex(h)), hex(bytes));
    assert.equal(result, shown, bytes);
  }
});

test('typed text is stored as UTF-8 and <XX> as the byte', async () => {
  const cases = [
    ['Café', '436166C3A9'],
    ['<0D>', '0D'],
    ['a<E9>b', '61E962'],
    ['<e9>', '3C65393E'], // lower-case hexadecimal is text
    ['<0A><1A>', '3C30413E3C31413E'], // bytes no line can hold stay text
    ['x\u001ay', '7879'], // a pasted 0x1A would end the list: it is dropped
  ];
  for (const [text, bytes] of cases) {
    const result = await page.evaluate((t) => TextBytes.toHex(TextBytes.encodeText(t)), text);
    assert.equal(result, bytes, text);
  }
});

test('every line comes back byte for byte from its text', async () => {
  // Random lines over the bytes that make the rules work: "<", ">", hexadecimal digits,
  // UTF-8 lead and continuation bytes, controls, and any byte but LF and 0x1A.
  const failures = await page.evaluate(() => {
    const tricky = [0x3c, 0x3e, 0x30, 0x41, 0x33, 0x43, 0x46, 0xc3, 0xa9, 0xe2, 0x80, 0x82, 0xac,
                    0xed, 0xa0, 0xf0, 0x9f, 0x98, 0xef, 0xbb, 0xbf, 0x00, 0x0d, 0x09, 0x7f];
    let seed = 12345;
    const random = (n) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    const failed = [];
    for (let i = 0; i < 5000; i++) {
      const bytes = [];
      for (let length = random(14); bytes.length < length;) {
        const byte = random(3) === 0 ? random(256) : tricky[random(tricky.length)];
        if (byte !== 0x0a && byte !== 0x1a) bytes.push(byte);
      }
      const line = new Uint8Array(bytes);
      const back = TextBytes.encodeText(TextBytes.decodeText(line));
      if (TextBytes.toHex(back) !== TextBytes.toHex(line)) failed.push(TextBytes.toHex(line));
    }
    return failed;
  });
  assert.deepEqual(failures, []);
});
