/*
 * Decodes terminal input one byte at a time with a state machine. Ground reads plain bytes, and
 * Escape decides what follows an ESC. ControlSequence collects CSI parameter bytes in pending_
 * until a final byte arrives, SingleShift takes the one letter after ESC O, and Utf8 collects
 * continuation bytes in pending_ while counting utf8Missing_ down. pending_ serves both kinds of
 * sequence, since only one state is active at a time. The caller calls timeout when waitingForMore
 * is true and no byte comes, and collects cursor position reports from cursorReport_ through
 * takeCursorReport.
 */
#include "console/vt_key_decoder.h"

#include <optional>
#include <string_view>

#include "console/character_width.h"

namespace lvltext {
namespace {

constexpr unsigned char escapeByte = 0x1B;

bool isContinuationByte(unsigned char byte) {
  // UTF-8 continuation bytes have the form 10xxxxxx.
  return (byte & 0xC0) == 0x80;
}

/// Continuation bytes that follow a UTF-8 lead byte, or 0 for a byte that starts no sequence.
std::size_t continuationBytesAfter(unsigned char lead) {
  // C0 and C1 would only start overlong encodings, and F5 and above would lie beyond U+10FFFF, so
  // all of these start no sequence. For example, 0xE2 expects 2 more bytes.
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

/// The key for the final letter shared by CSI and SS3 sequences, if it is one the editor uses.
std::optional<Key::Kind> keyForFinalLetter(unsigned char final) {
  switch (final) {
    case 'C':
      return Key::Kind::Right;
    case 'D':
      return Key::Kind::Left;
    case 'H':
      return Key::Kind::Home;
    case 'F':
      return Key::Kind::End;
    default:
      return std::nullopt;
  }
}

}  // namespace

void VtKeyDecoder::feed(char signedByte, std::vector<Key>& keys) {
  const auto byte = static_cast<unsigned char>(signedByte);
  switch (state_) {
    case State::Ground:
      ground(byte, keys);
      return;
    case State::Escape:
      if (byte == '[') {
        state_ = State::ControlSequence;
        pending_.clear();
      } else if (byte == 'O') {
        state_ = State::SingleShift;
      } else if (byte == escapeByte) {
        // The state stays Escape, so the second ESC may still begin a sequence.
        keys.push_back(Key::of(Key::Kind::Escape));  // the first of two Esc presses
      } else {
        state_ = State::Ground;  // Alt with a key: not an editing key
      }
      return;
    case State::ControlSequence:
      // Bytes 0x20 to 0x3F are parameters, 0x40 to 0x7E end the sequence, and any other byte ends
      // it without a key.
      if (byte >= 0x20 && byte <= 0x3F) {
        pending_.push_back(static_cast<char>(byte));
      } else {
        state_ = State::Ground;
        if (byte >= 0x40 && byte <= 0x7E) finishControlSequence(byte, keys);
      }
      return;
    case State::SingleShift: {
      state_ = State::Ground;
      if (const auto kind = keyForFinalLetter(byte)) keys.push_back(Key::of(*kind));
      return;
    }
    case State::Utf8:
      if (isContinuationByte(byte)) {
        pending_.push_back(static_cast<char>(byte));
        // For example, after lead byte 0xE2 the count is 2, and it reaches 0 at the second
        // continuation byte.
        if (--utf8Missing_ == 0) flushUtf8(keys);
        return;
      }
      // A cut-off sequence: keep what came as typed, then read this byte afresh.
      flushUtf8(keys);
      ground(byte, keys);
      return;
  }
}

void VtKeyDecoder::ground(unsigned char byte, std::vector<Key>& keys) {
  if (byte == '\r' || byte == '\n') {
    keys.push_back(Key::of(Key::Kind::Enter));
  } else if (byte == 0x7F || byte == 0x08) {
    keys.push_back(Key::of(Key::Kind::Backspace));
  } else if (byte == '\t') {
    keys.push_back(Key::of(Key::Kind::Tab));
  } else if (byte == escapeByte) {
    state_ = State::Escape;
  } else if (byte < 0x20) {
    // Other control keys (Ctrl+Z among them) have no editing role.
  } else if (characterSet_ == CharacterSet::SingleByte) {
    // In a single-byte set every byte from 0x20 upward is a character, including 0x80 and above.
    keys.push_back({Key::Kind::Character, std::string(1, static_cast<char>(byte)), 1});
  } else if (const std::size_t missing = continuationBytesAfter(byte); missing > 0) {
    state_ = State::Utf8;
    utf8Missing_ = missing;
    pending_.assign(1, static_cast<char>(byte));
  } else {
    // This covers ASCII and, in UTF-8, a byte that starts no sequence, shown as one column.
    keys.push_back({Key::Kind::Character, std::string(1, static_cast<char>(byte)), 1});
  }
}

void VtKeyDecoder::flushUtf8(std::vector<Key>& keys) {
  state_ = State::Ground;
  char32_t codePoint = 0;
  // When decodeUtf8 accepts the bytes, they form a single character; otherwise each byte becomes
  // one.
  if (decodeUtf8(pending_, codePoint)) {
    keys.push_back(Key::character(pending_, codePoint));
    return;
  }
  // As terminals show them: a cell for each byte.
  for (const char byte : pending_) keys.push_back({Key::Kind::Character, std::string(1, byte), 1});
}

std::optional<ScreenPosition> VtKeyDecoder::takeCursorReport() {
  std::optional<ScreenPosition> report;
  // The swap leaves cursorReport_ empty, so each report is returned only once.
  report.swap(cursorReport_);
  return report;
}

void VtKeyDecoder::finishControlSequence(unsigned char final, std::vector<Key>& keys) {
  const std::size_t separator = pending_.find(';');
  // For example, ESC [ 12 ; 40 R leaves "12;40" in pending_ and gives row 11, column 39, counted
  // from 0.
  if (final == 'R' && separator != std::string::npos) {
    const auto number = [](std::string_view digits) {
      std::size_t value = 0;
      for (const char digit : digits) {
        // Any non-digit makes the number 0, and so does an empty part; the check below rejects 0.
        if (digit < '0' || digit > '9') return std::size_t{0};
        value = value * 10 + static_cast<std::size_t>(digit - '0');
      }
      return value;
    };
    const std::size_t row = number(std::string_view(pending_).substr(0, separator));
    const std::size_t column = number(std::string_view(pending_).substr(separator + 1));
    if (row > 0 && column > 0) cursorReport_ = ScreenPosition{row - 1, column - 1};
    return;
  }
  if (final != '~') {
    if (const auto kind = keyForFinalLetter(final)) keys.push_back(Key::of(*kind));
    return;
  }
  // "ESC [ n ~" keys, possibly with modifiers after a semicolon.
  const std::string number = pending_.substr(0, pending_.find(';'));
  if (number == "1" || number == "7") {
    keys.push_back(Key::of(Key::Kind::Home));
  } else if (number == "4" || number == "8") {
    keys.push_back(Key::of(Key::Kind::End));
  } else if (number == "3") {
    keys.push_back(Key::of(Key::Kind::Delete));
  }
}

void VtKeyDecoder::timeout(std::vector<Key>& keys) {
  if (state_ == State::Utf8) {
    flushUtf8(keys);
    return;
  }
  // An unfinished CSI or SS3 sequence is dropped by the return to Ground.
  if (state_ == State::Escape) keys.push_back(Key::of(Key::Kind::Escape));
  state_ = State::Ground;
}

}  // namespace lvltext
