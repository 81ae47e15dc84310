'use strict';
// A list line is bytes; an edit field holds text. These two functions turn one into the other
// without losing a byte: encodeText(decodeText(bytes)) gives back the same bytes for every line
// the programs can read (no LF, no 0x1A).
//
// Printable ASCII and well-formed UTF-8 of visible characters are shown as text; every other
// byte as <XX>, its value in upper-case hexadecimal, as the check shows it. A "<" that would
// read as such a byte is itself shown as <3C>. Typed text is stored as UTF-8; typing <XX>
// enters the byte XX.

const TextBytes = (() => {
  // LF ends a line and 0x1A ends a list: neither can be part of a line.
  const isLineByte = (value) => value !== 0x0a && value !== 0x1a;
  const hexDigit = (byte) => (byte >= 0x30 && byte <= 0x39) || (byte >= 0x41 && byte <= 0x46);
  const hexValue = (byte) => (byte <= 0x39 ? byte - 0x30 : byte - 0x41 + 10);
  const hex2 = (value) => value.toString(16).toUpperCase().padStart(2, '0');

  /// The byte written as <XX> at `at` in `codes` (bytes or UTF-16 units), or -1.
  function escapedByteAt(codes, at) {
    if (at + 3 >= codes.length || codes[at] !== 0x3c || codes[at + 3] !== 0x3e) return -1;
    if (!hexDigit(codes[at + 1]) || !hexDigit(codes[at + 2])) return -1;
    const value = hexValue(codes[at + 1]) * 16 + hexValue(codes[at + 2]);
    return isLineByte(value) ? value : -1;
  }

  // Characters that show nothing or move text about: shown as their bytes instead.
  function isVisible(codePoint) {
    if (codePoint <= 0xa0) return false;
    if (codePoint === 0xad || codePoint === 0xfeff) return false;
    if (codePoint >= 0x2000 && codePoint <= 0x200f) return false;
    if (codePoint >= 0x2028 && codePoint <= 0x202f) return false;
    if (codePoint >= 0x2060 && codePoint <= 0x206f) return false;
    if (codePoint >= 0xfff0 && codePoint <= 0xffff) return false;
    return true;
  }

  /// Length of the well-formed UTF-8 sequence at `at`, and its code point; null when none.
  function utf8At(bytes, at) {
    const first = bytes[at];
    let length;
    let low = 0x80;
    let high = 0xbf;
    if (first >= 0xc2 && first <= 0xdf) length = 2;
    else if (first >= 0xe0 && first <= 0xef) length = 3;
    else if (first >= 0xf0 && first <= 0xf4) length = 4;
    else return null;
    if (first === 0xe0) low = 0xa0;
    if (first === 0xed) high = 0x9f; // no surrogates
    if (first === 0xf0) low = 0x90;
    if (first === 0xf4) high = 0x8f;
    if (at + length > bytes.length) return null;
    let codePoint = first & (0xff >> (length + 1));
    for (let i = 1; i < length; i++) {
      const byte = bytes[at + i];
      if (byte < (i === 1 ? low : 0x80) || byte > (i === 1 ? high : 0xbf)) return null;
      codePoint = codePoint * 64 + (byte & 0x3f);
    }
    return { length, codePoint };
  }

  function decodeText(bytes) {
    let text = '';
    for (let at = 0; at < bytes.length; ) {
      const byte = bytes[at];
      if (byte >= 0x20 && byte < 0x7f) {
        text += escapedByteAt(bytes, at) >= 0 ? '<3C>' : String.fromCharCode(byte);
        at += 1;
        continue;
      }
      const sequence = byte >= 0x80 ? utf8At(bytes, at) : null;
      if (sequence && isVisible(sequence.codePoint)) {
        text += String.fromCodePoint(sequence.codePoint);
        at += sequence.length;
        continue;
      }
      text += '<' + hex2(byte) + '>';
      at += 1;
    }
    return text;
  }

  const utf8 = new TextEncoder();

  function encodeText(text) {
    const units = [];
    for (let i = 0; i < text.length; i++) units.push(text.charCodeAt(i));
    const bytes = [];
    let plain = '';
    const flush = () => {
      if (plain) for (const byte of utf8.encode(plain)) if (isLineByte(byte)) bytes.push(byte);
      plain = '';
    };
    for (let at = 0; at < text.length; ) {
      const value = escapedByteAt(units, at);
      if (value >= 0) {
        flush();
        bytes.push(value);
        at += 4;
      } else {
        plain += text[at];
        at += 1;
      }
    }
    flush();
    return new Uint8Array(bytes);
  }

  /// The bytes as the check shows them: printable ASCII, every other byte as <XX>.
  function checkText(bytes) {
    let text = '';
    for (const byte of bytes) {
      text += byte >= 0x20 && byte < 0x7f ? String.fromCharCode(byte) : '<' + hex2(byte) + '>';
    }
    return text;
  }

  function toHex(bytes) {
    let hex = '';
    for (const byte of bytes) hex += hex2(byte);
    return hex;
  }

  function fromHex(hex) {
    const bytes = new Uint8Array(hex.length / 2);
    for (let i = 0; i < bytes.length; i++) bytes[i] = parseInt(hex.substr(2 * i, 2), 16);
    return bytes;
  }

  return { decodeText, encodeText, checkText, toHex, fromHex };
})();

if (typeof module === 'object' && module.exports) module.exports = TextBytes;
