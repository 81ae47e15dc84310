#include "generator/patch_script_reader.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "generator/address_texts.h"

namespace lvltext {
namespace {

constexpr std::string_view patchDirective = "%patch";
constexpr std::string_view extDirective = "%ext";
constexpr std::string_view endDirective = "%end";
constexpr std::size_t farPointerDigits = 8;
constexpr std::size_t addressDigitsAtMost = 8;

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

/// The value of a run of hexadecimal digits (at most 16, so it cannot overflow).
std::uint64_t hexValue(std::string_view digits) {
  std::uint64_t value = 0;
  for (const char c : digits) value = value * 16 + static_cast<std::uint64_t>(hexDigit(c));
  return value;
}

/// The mark of a far pointer, in either case.
bool isRl(std::string_view mark) {
  return mark == "RL" || mark == "rl";
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

/// Takes the first line off `script` and gives it without its line end, CR LF or LF.
std::string_view takeLine(std::string_view& script) {
  const std::size_t end = script.find('\n');
  std::string_view line = script.substr(0, end);
  script.remove_prefix(end == std::string_view::npos ? script.size() : end + 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

/// The first word of `text`: up to its first blank.
std::string_view firstWord(std::string_view text) {
  return text.substr(0, std::min(text.find_first_of(" \t"), text.size()));
}

/// A byte as the messages show it: printable ASCII as itself, anything else as $XX.
std::string shownByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  std::string shown;
  if (byte > 0x20 && byte < 0x7F) {
    shown.append(1, '"').append(1, c).append(1, '"');
  } else {
    shown.append(1, '$').append(offsetText(byte), 1);
  }
  return shown;
}

/// One byte of the pointer tables: what the script last wrote there, and where.
struct TableByte {
  unsigned char value = 0;
  bool written = false;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

class ScriptReader {
 public:
  ScriptReader(const EpisodeProfile& profile, ScriptReading& reading)
      : profile_(profile),
        reading_(reading),
        namespaceStart_(hexValue(profile.lowSegmentText) * segmentWindowLength),
        window_(addressWindowLength(profile)),
        content_(window_, '\0'),
        written_(window_, false),
        tablesEnd_(std::uint64_t{profile.entryPointerTable} +
                   std::uint64_t{entrySlotsRead} * profile.pointerSlotStep) {}

  void read(std::string_view script) {
    std::size_t lineNumber = 0;
    while (!script.empty() && !stopped()) {
      ++lineNumber;
      readLine(lineNumber, takeLine(script));
    }
    if (stopped()) return;
    if (!sawExt_ && !toldNoExt_) fail(1, 1, "the script has no \"%ext\" line naming the file");
    if (!reading_.ended) {
      fail(lineNumber + 1, 1, "the script ends without \"%end\": it is incomplete");
    }
    setSlots();
  }

 private:
  bool stopped() const { return reading_.errors.size() >= errorsKept; }

  void fail(std::size_t line, std::size_t column, std::string what,
            SlotTable table = SlotTable::None, std::size_t level = 0) {
    if (stopped()) return;
    reading_.errors.push_back({line, column, std::move(what), table, level});
    if (stopped()) {
      reading_.errors.push_back({line, column, "too many errors; reading stopped here"});
    }
  }

  void readLine(std::size_t lineNumber, std::string_view line) {
    std::size_t column = 0;
    while (column < line.size() && isBlank(line[column])) ++column;
    const std::string_view rest = line.substr(column);
    if (rest.empty() || rest.front() == '#') return;
    const std::string_view word = firstWord(rest);
    if (reading_.ended) {
      reading_.leftOut.push_back(
          {lineNumber, column + 1, "after \"%end\": not applied, and left out of the lists"});
      return;
    }
    if (word == extDirective) {
      readExt(lineNumber, column, rest);
    } else if (word == patchDirective) {
      if (!sawExt_ && !toldNoExt_) {
        toldNoExt_ = true;
        fail(lineNumber, column + 1, "\"%patch\" before the \"%ext\" line that names the file");
      }
      readPatch(lineNumber, line, column + word.size());
    } else if (word == endDirective) {
      if (word.size() != trimmedEnd(rest).size()) {
        const std::size_t after = line.find_first_not_of(" \t", column + word.size());
        fail(lineNumber, after + 1, "\"%end\" takes nothing after it");
      }
      reading_.ended = true;
    } else {
      fail(lineNumber, column + 1,
           rest.front() == '%' ? "unknown directive: \"%ext\", \"%patch\" and \"%end\" are read"
                               : "not a directive, a comment or a blank line");
    }
  }

  static std::string_view trimmedEnd(std::string_view text) {
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
  }

  void readExt(std::size_t lineNumber, std::size_t column, std::string_view rest) {
    if (sawExt_) {
      fail(lineNumber, column + 1, "a second \"%ext\" line");
      return;
    }
    sawExt_ = true;
    const std::string_view ext = trimmedEnd(rest);
    if (ext == profile_.extLine) return;
    for (const EpisodeProfile* other : {&episodeProfile6, &episodeProfile5}) {
      if (ext == other->extLine) {
        fail(lineNumber, column + 1,
             "a script of " + std::string(other->programName) + ", not of " +
                 std::string(profile_.programName));
        return;
      }
    }
    fail(lineNumber, column + 1,
         "not the \"" + std::string(profile_.extLine) + "\" line of " +
             std::string(profile_.programName));
  }

  /// Reads the pieces of a "%patch" line from `column` (0-based, just after the directive).
  void readPatch(std::size_t lineNumber, std::string_view line, std::size_t column) {
    const auto skipBlanks = [&] {
      const std::size_t before = column;
      while (column < line.size() && isBlank(line[column])) ++column;
      return column > before;
    };
    if (!skipBlanks() || column >= line.size() || line[column] != '$') {
      fail(lineNumber, column + 1, "\"%patch\" needs an address: \"$\" and hexadecimal digits");
      return;
    }
    const std::size_t addressColumn = column + 1;
    const std::size_t digits = hexDigitsAt(line, column + 1);
    if (digits == 0 || digits > addressDigitsAtMost) {
      fail(lineNumber, addressColumn, "an address is \"$\" and one to eight hexadecimal digits");
      return;
    }
    std::uint64_t address = hexValue(line.substr(column + 1, digits));
    column += 1 + digits;
    // Bytes are kept as they are read: a line with a fault makes the whole script unreadable,
    // so what it wrote before the fault does not matter.
    std::size_t written = 0;
    bool elsewhere = false;
    const auto store = [&](char value, std::size_t byteColumn) {
      elsewhere = !keep(address++, value, lineNumber, byteColumn) || elsewhere;
      ++written;
    };
    bool separated = skipBlanks();
    while (column < line.size() && line[column] != '#') {
      if (!separated) {
        fail(lineNumber, column + 1, "a blank must come between two pieces");
        return;
      }
      const std::size_t pieceColumn = column + 1;
      if (line[column] == '"') {
        const std::size_t close = line.find('"', column + 1);
        if (close == std::string_view::npos) {
          fail(lineNumber, pieceColumn, "a quoted piece that does not end on its line");
          return;
        }
        for (std::size_t i = column + 1; i < close; ++i) {
          store(line[i], i + 1);
        }
        column = close + 1;
      } else if (line[column] == '$') {
        const std::size_t count = hexDigitsAt(line, column + 1);
        if (count == 2) {
          store(static_cast<char>(hexValue(line.substr(column + 1, 2))), pieceColumn);
          column += 3;
        } else if (count == farPointerDigits && isRl(line.substr(column + 1 + count, 2))) {
          // Written as the game keeps it: the offset, then the segment, low byte first.
          std::uint32_t value =
              static_cast<std::uint32_t>(hexValue(line.substr(column + 1, count)));
          for (int byte = 0; byte < 4; ++byte, value >>= 8) {
            store(static_cast<char>(value & 0xFF), pieceColumn);
          }
          column += 1 + count + 2;
        } else {
          fail(lineNumber, pieceColumn,
               "a byte is \"$\" and two hexadecimal digits, a far pointer \"$\", eight "
               "hexadecimal digits and \"RL\"");
          return;
        }
      } else {
        fail(lineNumber, pieceColumn,
             "unexpected " + shownByte(line[column]) +
                 ": a piece is a quoted text, a byte \"$XX\" or a far pointer \"$SSSSOOOORL\"");
        return;
      }
      separated = skipBlanks();
    }
    if (written == 0) {
      fail(lineNumber, addressColumn, "\"%patch\" with nothing to write");
      return;
    }
    if (elsewhere) {
      reading_.leftOut.push_back({lineNumber, addressColumn,
                                  "a patch that touches neither the level namespace nor the "
                                  "pointer tables: left out of the lists"});
    }
  }

  static std::size_t hexDigitsAt(std::string_view line, std::size_t from) {
    std::size_t count = 0;
    while (from + count < line.size() && hexDigit(line[from + count]) >= 0) ++count;
    return count;
  }

  /// Keeps one byte written at `address`, over any written there before, as when the patches
  /// are applied in order; false when it lies outside the namespace and the tables.
  bool keep(std::uint64_t address, char value, std::size_t lineNumber, std::size_t column) {
    if (address >= namespaceStart_ && address - namespaceStart_ < window_) {
      content_[address - namespaceStart_] = value;
      written_[address - namespaceStart_] = true;
      return true;
    }
    if (address >= profile_.namePointerTable && address < tablesEnd_) {
      const std::size_t at = address - profile_.namePointerTable;
      if (table_.size() <= at) table_.resize(at + 1);
      table_[at] = {static_cast<unsigned char>(value), true, static_cast<std::uint32_t>(lineNumber),
                    static_cast<std::uint32_t>(column)};
      return true;
    }
    return false;
  }

  /// Turns the bytes written into the tables into the slots' texts. The entry-text table
  /// begins a whole number of slots after the name table, so every slot of either lies a
  /// multiple of the slot step from the name table's start.
  void setSlots() {
    for (std::size_t slot = 0; slot < table_.size() && !stopped();
         slot += profile_.pointerSlotStep) {
      std::array<const TableByte*, 4> bytes{};
      bool any = false;
      for (std::size_t i = 0; i < bytes.size() && slot + i < table_.size(); ++i) {
        if (table_[slot + i].written) {
          bytes[i] = &table_[slot + i];
          any = true;
        }
      }
      if (any) setSlot(profile_.namePointerTable + slot, bytes);
    }
  }

  void setSlot(std::uint64_t slotStart, const std::array<const TableByte*, 4>& bytes) {
    const bool isEntry = slotStart >= profile_.entryPointerTable;
    const SlotTable table = isEntry ? SlotTable::Entries : SlotTable::Names;
    const std::size_t index =
        (slotStart - (isEntry ? profile_.entryPointerTable : profile_.namePointerTable)) /
        profile_.pointerSlotStep;
    const std::string slot = slotName(table, index + 1);
    const TableByte* first = nullptr;
    for (const TableByte* byte : bytes) {
      if (byte != nullptr && first == nullptr) first = byte;
    }
    if (std::find(bytes.begin(), bytes.end(), nullptr) != bytes.end()) {
      fail(first->line, first->column, "the pointer of " + slot + " is set only in part", table,
           index + 1);
      return;
    }
    // The slot's last write tells where it was set.
    const TableByte* last =
        *std::max_element(bytes.begin(), bytes.end(),
                          [](const TableByte* a, const TableByte* b) { return a->line < b->line; });
    const std::uint32_t offset = bytes[0]->value | (bytes[1]->value << 8);
    const std::uint32_t segment = bytes[2]->value | (bytes[3]->value << 8);
    const std::uint64_t target = std::uint64_t{segment} * 16 + offset;
    if (target < namespaceStart_ || target - namespaceStart_ >= window_) {
      fail(last->line, last->column,
           "the pointer of " + slot + " points outside the level namespace", table, index + 1);
      return;
    }
    const std::size_t start = target - namespaceStart_;
    auto known = textsByOffset_.find(start);
    if (known == textsByOffset_.end()) {
      const std::size_t end = textEnd(start);
      known = textsByOffset_.emplace(start, end).first;
    }
    if (known->second == window_) {
      fail(last->line, last->column,
           "the pointer of " + slot +
               " points at bytes the script does not write, or at a text without its NUL byte",
           table, index + 1);
      return;
    }
    auto& slots = isEntry ? reading_.entries : reading_.names;
    if (slots.size() <= index) slots.resize(index + 1);
    slots[index] = SlotText{content_.substr(start, known->second - start), last->line};
  }

  /// Where the text at `start` ends: its NUL byte, or `window_` when a byte before that was
  /// never written.
  std::size_t textEnd(std::size_t start) const {
    for (std::size_t at = start; at < window_; ++at) {
      if (!written_[at]) return window_;
      if (content_[at] == '\0') return at;
    }
    return window_;
  }

  const EpisodeProfile& profile_;
  ScriptReading& reading_;
  const std::uint64_t namespaceStart_;
  const std::size_t window_;
  std::string content_;
  std::vector<bool> written_;
  const std::uint64_t tablesEnd_;
  // The tables' bytes from the name table's start, as far as the script writes them.
  std::vector<TableByte> table_;
  std::unordered_map<std::size_t, std::size_t> textsByOffset_;
  bool sawExt_ = false;
  bool toldNoExt_ = false;
};

}  // namespace

ScriptReading readPatchScript(const EpisodeProfile& profile, std::string_view script) {
  ScriptReading reading;
  if (script.size() > largestScript) {
    reading.errors.push_back({0, 0, "the script is larger than any the programs write"});
    return reading;
  }
  ScriptReader(profile, reading).read(script);
  return reading;
}

bool hasEndLine(std::string_view script) {
  while (!script.empty()) {
    std::string_view line = takeLine(script);
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    if (firstWord(line) == endDirective) return true;
  }
  return false;
}

std::string slotName(SlotTable table, std::size_t level) {
  return "level " + std::to_string(level) +
         (table == SlotTable::Entries ? "'s entry text" : "'s name");
}

std::string listText(std::string_view shown) {
  std::string text(shown);
  std::replace(text.begin(), text.end(), '\n', '_');
  return text;
}

std::string describeProblem(std::string_view scriptName, const ScriptProblem& problem) {
  std::string described(scriptName);
  if (problem.line != 0) {
    described +=
        ", line " + std::to_string(problem.line) + ", column " + std::to_string(problem.column);
  }
  return described + ": " + problem.what;
}

}  // namespace lvltext
