#include "generator/script_lines.h"

#include <algorithm>
#include <functional>

namespace lvltext {
namespace {

constexpr std::size_t addressDigitsAtMost = 8;

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

char lowerCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

/// A byte as the messages show it: printable ASCII as itself, anything else as $XX.
std::string shownByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte > 0x20 && byte < 0x7F) return std::string{'"', c, '"'};
  constexpr std::string_view digits = "0123456789ABCDEF";
  return std::string{'$', digits[byte >> 4], digits[byte & 0xF]};
}

/// True when `text` at `at` starts with `mark`, in any case.
bool startsWithAnyCase(std::string_view text, std::size_t at, std::string_view mark) {
  if (text.size() - std::min(at, text.size()) < mark.size()) return false;
  for (std::size_t i = 0; i < mark.size(); ++i) {
    if (lowerCase(text[at + i]) != lowerCase(mark[i])) return false;
  }
  return true;
}

DirectiveKind kindOf(std::string_view normalName) {
  if (normalName == "%ext") return DirectiveKind::Ext;
  if (normalName == "%patch") return DirectiveKind::Patch;
  if (normalName == "%end") return DirectiveKind::End;
  return DirectiveKind::Other;
}

/// Gives the script's lines one after the other; a line end is LF with every CR right before it.
class LineCutter {
 public:
  explicit LineCutter(std::string_view script) : script_(script) {}

  bool next(ScriptLine& line) {
    if (start_ >= script_.size()) return false;
    line = ScriptLine{};
    line.number = ++number_;
    const std::size_t feed = script_.find('\n', start_);
    if (feed == std::string_view::npos) {
      line.text = script_.substr(start_);
      start_ = script_.size();
      return true;
    }
    std::size_t textEnd = feed;
    while (textEnd > start_ && script_[textEnd - 1] == '\r') --textEnd;
    line.text = script_.substr(start_, textEnd - start_);
    line.lineEnd = script_.substr(textEnd, feed + 1 - textEnd);
    start_ = feed + 1;
    return true;
  }

 private:
  std::string_view script_;
  std::size_t start_ = 0;
  std::size_t number_ = 0;
};

/// Reads the pieces of one "%patch" across its lines: first the address, then the values.
class PatchPieces {
 public:
  explicit PatchPieces(ScriptDirective& directive) : directive_(directive) {}

  /// Reads the pieces of `content` (a line without its line end) from byte `from` (0-based).
  /// `separated` tells whether a blank or a line start comes before `from`.
  void read(std::size_t lineNumber, std::string_view content, std::size_t from, bool separated) {
    line_ = lineNumber;
    content_ = content;
    std::size_t at = from;
    while (!directive_.fault) {
      separated = skipBlanks(at) || separated;
      if (at >= content.size() || content[at] == '#') return;
      if (!separated) {
        fail(at, "a blank must come between two pieces");
        return;
      }
      if (!directive_.address) {
        readAddress(at);
      } else if (content[at] == '"') {
        readQuoted(at);
      } else if (content[at] == '$') {
        readValue(at);
      } else {
        fail(at, "unexpected " + shownByte(content[at]) +
                     ": a piece is a quoted text, a byte \"$XX\", a word \"$XXXXW\", a long "
                     "\"$XXXXXXXXL\" or a far pointer \"$SSSSOOOORL\"");
      }
      separated = false;
    }
  }

  /// Called once every line is read.
  void finish() {
    if (directive_.fault) return;
    if (!directive_.address) {
      directive_.fault =
          ScriptFault{{directive_.firstLine, directive_.column + directive_.name.size()},
                      "\"%patch\" needs an address: \"$\" and hexadecimal digits"};
    } else if (directive_.writes.empty()) {
      directive_.fault = ScriptFault{directive_.addressPlace, "\"%patch\" with nothing to write"};
    }
  }

 private:
  bool skipBlanks(std::size_t& at) {
    const std::size_t before = at;
    for (; at < content_.size() && isBlank(content_[at]); ++at) {
      if (content_[at] == '\t') directive_.tabs.push_back({line_, at + 1});
    }
    return at > before;
  }

  void fail(std::size_t at, std::string what) {
    directive_.fault = ScriptFault{{line_, at + 1}, std::move(what)};
  }

  std::size_t hexDigitsAt(std::size_t from) const {
    std::size_t count = 0;
    while (from + count < content_.size() && hexDigit(content_[from + count]) >= 0) ++count;
    return count;
  }

  std::uint64_t hexValue(std::size_t from, std::size_t digits) const {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
      value = value * 16 + static_cast<std::uint64_t>(hexDigit(content_[from + i]));
    }
    return value;
  }

  /// True when a piece may end at `at`: the line's end, a blank or a comment.
  bool pieceEndsAt(std::size_t at) const {
    return at >= content_.size() || isBlank(content_[at]) || content_[at] == '#';
  }

  void readAddress(std::size_t& at) {
    if (content_[at] != '$') {
      fail(at, "\"%patch\" needs an address: \"$\" and hexadecimal digits");
      return;
    }
    const std::size_t digits = hexDigitsAt(at + 1);
    if (digits == 0 || digits > addressDigitsAtMost || !pieceEndsAt(at + 1 + digits)) {
      fail(at, "an address is \"$\" and one to eight hexadecimal digits");
      return;
    }
    directive_.address = hexValue(at + 1, digits);
    directive_.addressPlace = {line_, at + 1};
    next_ = *directive_.address;
    at += 1 + digits;
  }

  void readQuoted(std::size_t& at) {
    const std::size_t close = content_.find('"', at + 1);
    if (close == std::string_view::npos) {
      fail(at, "a quoted piece that does not end on its line");
      return;
    }
    add(ValueKind::Quoted, std::string(content_.substr(at + 1, close - at - 1)), at);
    at = close + 1;
  }

  void readValue(std::size_t& at) {
    const std::size_t digits = hexDigitsAt(at + 1);
    std::size_t after = at + 1 + digits;
    ValueKind kind = ValueKind::Byte;
    std::size_t size = 1;
    if (startsWithAnyCase(content_, after, "RL")) {
      kind = ValueKind::FarPointer;
      size = 4;
      after += 2;
    } else if (startsWithAnyCase(content_, after, "L")) {
      kind = ValueKind::Long;
      size = 4;
      after += 1;
    } else if (startsWithAnyCase(content_, after, "W")) {
      kind = ValueKind::Word;
      size = 2;
      after += 1;
    }
    // Two hexadecimal digits for each byte, as the forms are documented: a shorter number is
    // read differently by different loaders.
    if (digits != 2 * size || !pieceEndsAt(after)) {
      fail(at,
           "a value is a byte \"$XX\", a word \"$XXXXW\", a long \"$XXXXXXXXL\" or a far pointer "
           "\"$SSSSOOOORL\", with two hexadecimal digits for each byte");
      return;
    }
    // Written as the game keeps numbers: low byte first. A far pointer's digits are the
    // segment and then the offset, so its bytes are the offset's, then the segment's.
    std::uint64_t value = hexValue(at + 1, digits);
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i, value >>= 8) {
      bytes.push_back(static_cast<char>(value & 0xFF));
    }
    add(kind, std::move(bytes), at);
    at = after;
  }

  void add(ValueKind kind, std::string bytes, std::size_t at) {
    const std::uint64_t address = next_;
    next_ += bytes.size();
    directive_.writes.push_back({address, std::move(bytes), kind, line_, at + 1});
  }

  ScriptDirective& directive_;
  std::size_t line_ = 0;
  std::string_view content_;
  std::uint64_t next_ = 0;
};

/// The line without the CR bytes a last line may keep at its end.
std::string_view contentOf(const ScriptLine& line) {
  std::string_view content = line.text;
  while (content.ends_with('\r')) content.remove_suffix(1);
  return content;
}

/// Where a comment starts in `content` from `from` on: its first "#" outside quotes.
std::size_t commentStart(std::string_view content, std::size_t from) {
  bool quoted = false;
  for (std::size_t at = from; at < content.size(); ++at) {
    if (content[at] == '"') quoted = !quoted;
    if (content[at] == '#' && !quoted) return at;
  }
  return content.size();
}

/// Reads directives line by line and hands each on once its last line is read; keeps the lines
/// too when `kept` is given.
class DirectiveReader {
 public:
  DirectiveReader(const std::function<void(const ScriptDirective&)>& visit,
                  const std::function<void(const ScriptLine&)>& stray, ScriptLines* kept)
      : visit_(visit), stray_(stray), kept_(kept) {}

  void read(std::string_view script) {
    LineCutter cutter(script);
    ScriptLine line;
    while (cutter.next(line)) readLine(line);
    finishDirective();
  }

  bool byteOrderMark() const { return byteOrderMark_; }

 private:
  void readLine(ScriptLine& line) {
    const std::string_view content = contentOf(line);
    std::size_t at = 0;
    if (line.number == 1 && content.starts_with(byteOrderMarkBytes)) {
      byteOrderMark_ = true;
      at = byteOrderMarkBytes.size();
    }
    std::vector<ScriptPlace> tabs;
    for (; at < content.size() && isBlank(content[at]); ++at) {
      if (content[at] == '\t') tabs.push_back({line.number, at + 1});
    }
    if (at == content.size() || content[at] == '#') {
      line.role = at == content.size() ? LineRole::Blank : LineRole::Comment;
      if (kept_ != nullptr) between_.push_back(kept_->lines.size());
      keep(line);
      return;
    }
    if (content[at] == '%') {
      finishDirective();
      startDirective(line, content, at, std::move(tabs));
      keep(line);
      return;
    }
    if (!current_) {
      line.role = LineRole::Stray;
      between_.clear();
      keep(line);
      if (stray_) stray_(line);
      return;
    }
    // Values going on the directive above: the blank and comment lines before them lie
    // inside it.
    if (kept_ != nullptr) {
      for (const std::size_t index : between_) kept_->lines[index].directive = started_ - 1;
    }
    between_.clear();
    line.role = LineRole::Continuation;
    line.directive = started_ - 1;
    current_->lastLine = line.number;
    current_->continuations.push_back({line.number, at + 1});
    current_->tabs.insert(current_->tabs.end(), tabs.begin(), tabs.end());
    if (pieces_) pieces_->read(line.number, content, at, true);
    keep(line);
  }

  void keep(const ScriptLine& line) {
    if (kept_ != nullptr) kept_->lines.push_back(line);
  }

  void startDirective(ScriptLine& line, std::string_view content, std::size_t at,
                      std::vector<ScriptPlace> tabs) {
    std::size_t nameEnd = at + 1;
    while (nameEnd < content.size() && !isBlank(content[nameEnd]) && content[nameEnd] != '#') {
      ++nameEnd;
    }
    ScriptDirective& directive = current_.emplace();
    directive.firstLine = directive.lastLine = line.number;
    directive.column = at + 1;
    directive.name = content.substr(at, nameEnd - at);
    for (const char c : directive.name) directive.normalName.push_back(lowerCase(c));
    directive.kind = kindOf(directive.normalName);
    directive.tabs = std::move(tabs);
    std::size_t argumentStart = nameEnd;
    while (argumentStart < content.size() && isBlank(content[argumentStart])) ++argumentStart;
    std::size_t argumentEnd = commentStart(content, argumentStart);
    while (argumentEnd > argumentStart && isBlank(content[argumentEnd - 1])) --argumentEnd;
    directive.argument = content.substr(argumentStart, argumentEnd - argumentStart);
    line.role = LineRole::Directive;
    line.directive = started_++;
    between_.clear();
    if (directive.kind == DirectiveKind::Patch) {
      pieces_.emplace(directive);
      pieces_->read(line.number, content, nameEnd, false);
    } else {
      // Only the TABs among the pieces of a "%patch" change what it writes; a TAB in another
      // directive's line is kept all the same.
      for (std::size_t i = nameEnd; i < argumentEnd; ++i) {
        if (content[i] == '\t') directive.tabs.push_back({line.number, i + 1});
      }
    }
  }

  void finishDirective() {
    if (pieces_) pieces_->finish();
    pieces_.reset();
    if (current_) visit_(*current_);
    current_.reset();
  }

  const std::function<void(const ScriptDirective&)>& visit_;
  const std::function<void(const ScriptLine&)>& stray_;
  ScriptLines* kept_;
  std::optional<ScriptDirective> current_;
  std::optional<PatchPieces> pieces_;
  std::size_t started_ = 0;
  // Blank and comment lines (indices into the kept lines) since the current directive's last
  // line: they belong to it only when more of its values follow.
  std::vector<std::size_t> between_;
  bool byteOrderMark_ = false;
};

}  // namespace

std::optional<std::pair<std::uint64_t, std::uint64_t>> ScriptDirective::span() const {
  std::optional<std::pair<std::uint64_t, std::uint64_t>> found;
  for (const PatchWrite& write : writes) {
    if (write.bytes.empty()) continue;
    if (!found) {
      found.emplace(write.address, write.end());
    } else {
      found->first = std::min(found->first, write.address);
      found->second = std::max(found->second, write.end());
    }
  }
  return found;
}

ScriptLines splitScriptLines(std::string_view script) {
  ScriptLines lines;
  const std::function<void(const ScriptDirective&)> keepDirective =
      [&](const ScriptDirective& directive) { lines.directives.push_back(directive); };
  const std::function<void(const ScriptLine&)> noStray;
  DirectiveReader reader(keepDirective, noStray, &lines);
  reader.read(script);
  lines.byteOrderMark = reader.byteOrderMark();
  return lines;
}

bool visitScriptDirectives(std::string_view script,
                           const std::function<void(const ScriptDirective&)>& visit,
                           const std::function<void(const ScriptLine&)>& stray) {
  DirectiveReader reader(visit, stray, nullptr);
  reader.read(script);
  return reader.byteOrderMark();
}

std::string joinScriptLines(const std::vector<ScriptLine>& lines) {
  std::string script;
  for (const ScriptLine& line : lines) script.append(line.text).append(line.lineEnd);
  return script;
}

}  // namespace lvltext
