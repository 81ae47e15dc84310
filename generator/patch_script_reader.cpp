#include "generator/patch_script_reader.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "generator/address_texts.h"
#include "generator/script_lines.h"

namespace lvltext {
namespace {

/// The column of a directive's argument, which stands on the directive's line after its name.
std::size_t argumentColumn(const ScriptDirective& directive) {
  return directive.column +
         static_cast<std::size_t>(directive.argument.data() - directive.name.data());
}

/// The level a directive such as "%level.entry 3 ..." names by its number: 0 when it names
/// none.
std::size_t levelNumberOf(std::string_view argument) {
  std::size_t level = 0;
  for (std::size_t i = 0; i < argument.size() && argument[i] >= '0' && argument[i] <= '9'; ++i) {
    if (level > 1'000'000) return 0;
    level = level * 10 + static_cast<std::size_t>(argument[i] - '0');
  }
  return level;
}

/// A directive's name as messages show it: printable ASCII as itself, any other byte as <XX>,
/// cut after a few dozen bytes.
std::string shownName(std::string_view name) {
  constexpr std::size_t shownAtMost = 40;
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::string shown;
  for (const char c : name.substr(0, shownAtMost)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F && c != '"') {
      shown += c;
    } else {
      shown += std::string{'<', digits[byte >> 4], digits[byte & 0xF], '>'};
    }
  }
  return name.size() > shownAtMost ? shown + "..." : shown;
}

/// One byte of the pointer tables: what the script last wrote there, and which patch wrote it.
struct TableByte {
  unsigned char value = 0;
  bool written = false;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  /// Index of the patch in `ScriptReader::tablePatches_`.
  std::uint32_t patch = 0;
};

/// A patch that wrote into the pointer tables: where its address stands, and whether it was
/// told as a patch elsewhere already.
struct TablePatch {
  ScriptPlace place;
  bool toldElsewhere = false;
};

/// Where a byte the script writes lands.
enum class Region { Namespace, Tables, Elsewhere };

constexpr std::string_view elsewhereWhat =
    "a patch that touches neither the level namespace nor the pointer tables: left out of the "
    "lists";
constexpr std::string_view partlyElsewhereWhat =
    "a patch that writes outside the level namespace and the pointer tables too: it is left out "
    "of the lists, and only its bytes inside them are read";

constexpr std::string_view pastEntriesWhat =
    "a patch past the entry-text slots, which end at the last one that points into the level "
    "namespace: another patch of the game's data, left out of the lists";
constexpr std::string_view strayWhat =
    "not a directive, a comment or a blank line: left out of the lists";

constexpr std::string_view afterEndWhat = "after \"%end\": not applied, and left out of the lists";

class ScriptReader {
 public:
  ScriptReader(const EpisodeProfile& profile, ScriptReading& reading)
      : profile_(profile),
        reading_(reading),
        namespaceStart_(std::stoul(std::string(profile.lowSegmentText), nullptr, 16) *
                        segmentWindowLength),
        window_(addressWindowLength(profile)),
        content_(window_, '\0'),
        written_(window_, false),
        tablesEnd_(std::uint64_t{profile.entryPointerTable} +
                   std::uint64_t{entrySlotsRead} * profile.pointerSlotStep) {}

  void read(std::string_view script) {
    visitScriptDirectives(
        script, [this](const ScriptDirective& directive) { readDirective(directive); },
        [this](const ScriptLine& line) { readStray(line); });
    requireOurExt();
    if (stopped()) return;
    if (!sawExt_ && !toldNoExt_) fail(1, 1, "the script has no \"%ext\" line naming the file");
    if (!reading_.ended) {
      std::size_t lines = static_cast<std::size_t>(std::count(script.begin(), script.end(), '\n'));
      if (!script.empty() && !script.ends_with('\n')) ++lines;
      fail(lines + 1, 1, "the script ends without \"%end\": it is incomplete");
    }
    setSlots();
    const auto byPlace = [](const ScriptProblem& a, const ScriptProblem& b) {
      return std::pair{a.line, a.column} < std::pair{b.line, b.column};
    };
    std::stable_sort(reading_.leftOut.begin(), reading_.leftOut.end(), byPlace);
    if (leftOutUntold_ > 0) {
      reading_.leftOut.push_back({0, 0,
                                  "and " + std::to_string(leftOutUntold_) +
                                      " more lines the lists do not hold, not told one by one"});
    }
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

  void leaveOut(ScriptPlace place, std::string what, SlotTable table = SlotTable::None,
                std::size_t level = 0) {
    if (reading_.leftOut.size() >= leftOutKept) {
      ++leftOutUntold_;
      return;
    }
    reading_.leftOut.push_back({place.line, place.column, std::move(what), table, level});
  }

  void readStray(const ScriptLine& line) {
    const std::size_t column = line.text.find_first_not_of(" \t") + 1;
    leaveOut({line.number, column}, std::string(strayWhat));
  }

  void readDirective(const ScriptDirective& directive) {
    if (stopped()) return;
    const ScriptPlace place{directive.firstLine, directive.column};
    if (reading_.ended) {
      leaveOut(place, std::string(afterEndWhat));
      for (const ScriptPlace& continuation : directive.continuations) {
        leaveOut(continuation, std::string(afterEndWhat));
      }
      return;
    }
    // Where the writer meant a blank, a TAB is read as one; loaders that split only at spaces
    // read the line otherwise, which is theirs to tell.
    for (const ScriptPlace& tab : directive.tabs) {
      if (reading_.tabs.size() < leftOutKept) reading_.tabs.push_back(tab);
    }
    if (directive.kind == DirectiveKind::Ext || directive.kind == DirectiveKind::End) {
      for (const ScriptPlace& continuation : directive.continuations) {
        leaveOut(continuation,
                 std::string(directive.kind == DirectiveKind::End ? afterEndWhat : strayWhat));
      }
    }
    switch (directive.kind) {
      case DirectiveKind::Ext:
        readExt(directive);
        break;
      case DirectiveKind::Patch:
        readPatch(directive);
        break;
      case DirectiveKind::End:
        reading_.ended = true;
        if (!directive.argument.empty()) {
          leaveOut({directive.firstLine, argumentColumn(directive)},
                   "what follows \"%end\" is not read");
        }
        break;
      case DirectiveKind::Other:
        readOther(directive);
        break;
    }
  }

  /// Patches go to the file the last "%ext" names: a script may patch other files too.
  void readExt(const ScriptDirective& directive) {
    const std::string_view file = directive.argument;
    const ScriptPlace place{directive.firstLine, directive.column};
    if (!sawExt_) firstExt_ = place;
    sawExt_ = true;
    inOurFile_ = namesExtFile(profile_, file);
    if (inOurFile_) {
      sawOurExt_ = true;
      return;
    }
    for (const EpisodeProfile* other : {&episodeProfile6, &episodeProfile5}) {
      if (!otherEpisodeExt_ && namesExtFile(*other, file)) {
        otherEpisodeExt_ = place;
        otherEpisode_ = other;
      }
    }
    leaveOut(place,
             "\"%ext\" naming another file: the patches after it, up to an \"%ext\" naming " +
                 std::string(extFileName(profile_)) + ", are left out of the lists");
  }

  /// A script none of whose "%ext" lines names the profile's file is another file's.
  void requireOurExt() {
    if (!sawExt_ || sawOurExt_) return;
    const ScriptPlace place = otherEpisodeExt_ ? *otherEpisodeExt_ : firstExt_;
    const std::string what = otherEpisodeExt_
                                 ? "a script of " + std::string(otherEpisode_->programName) +
                                       ", not of " + std::string(profile_.programName)
                                 : "not the \"" + std::string(profile_.extLine) + "\" line of " +
                                       std::string(profile_.programName);
    reading_.errors.insert(reading_.errors.begin(), {place.line, place.column, what});
  }

  void readOther(const ScriptDirective& directive) {
    const ScriptPlace place{directive.firstLine, directive.column};
    std::string named = "\"";
    named.append(shownName(directive.name)).append("\"");
    for (const auto& [name, table] :
         {std::pair{std::string_view("%level.entry"), SlotTable::Entries},
          std::pair{std::string_view("%level.name"), SlotTable::Names}}) {
      if (directive.normalName != name) continue;
      const std::size_t level = levelNumberOf(directive.argument);
      leaveOut(place,
               named + " sets " +
                   (level == 0 ? std::string(table == SlotTable::Entries ? "a level's entry text"
                                                                         : "a level's name")
                               : slotName(table, level)) +
                   " by its number: the game may show that text instead of the script's own, "
                   "which the list holds",
               table, level);
      return;
    }
    leaveOut(place, named + ": a directive the lists do not hold, left out of them");
  }

  /// Whether a patch may write into the namespace or the tables: where it starts, or by what
  /// could be read of it.
  bool reaches(const ScriptDirective& directive) const {
    if (!directive.address || regionOf(*directive.address) != Region::Elsewhere) return true;
    for (const PatchWrite& write : directive.writes) {
      for (std::uint64_t at = write.address; at < write.end(); ++at) {
        if (regionOf(at) != Region::Elsewhere) return true;
      }
    }
    return false;
  }

  void readPatch(const ScriptDirective& directive) {
    const ScriptPlace place = directive.address
                                  ? directive.addressPlace
                                  : ScriptPlace{directive.firstLine, directive.column};
    if (!sawExt_) {
      if (!reaches(directive)) {
        leaveOut(place,
                 "a patch before the \"%ext\" line that names the file: left out of the lists");
        return;
      }
      if (!toldNoExt_) {
        toldNoExt_ = true;
        fail(directive.firstLine, directive.column,
             "\"%patch\" before the \"%ext\" line that names the file");
      }
    }
    if (!inOurFile_) {
      leaveOut(place, "a patch of another file (see its \"%ext\" line): left out of the lists");
      return;
    }
    if (directive.fault) {
      // A patch that cannot be read whole stops the reading only where what it writes may
      // reach the level namespace or the tables.
      if (reaches(directive)) {
        fail(directive.fault->place.line, directive.fault->place.column, directive.fault->what);
        keepWrites(directive, place);
      } else {
        leaveOut(directive.fault->place,
                 directive.fault->what +
                     ": a patch outside the level namespace and the pointer tables, left out of "
                     "the lists unread");
      }
      return;
    }
    const auto [inside, outside] = keepWrites(directive, place);
    if (outside) leaveOut(place, std::string(inside ? partlyElsewhereWhat : elsewhereWhat));
    if (outside && tablePatchOpen_) tablePatches_.back().toldElsewhere = true;
  }

  /// Keeps the bytes of each write; gives whether any landed inside the namespace or the
  /// tables, and whether any landed outside them.
  std::pair<bool, bool> keepWrites(const ScriptDirective& directive, ScriptPlace place) {
    bool inside = false;
    bool outside = false;
    tablePatchOpen_ = false;
    for (const PatchWrite& write : directive.writes) {
      for (std::size_t i = 0; i < write.bytes.size(); ++i) {
        const bool kept = keep(write.address + i, write.bytes[i], write.line, write.column, place);
        inside = inside || kept;
        outside = outside || !kept;
      }
    }
    return {inside, outside};
  }

  Region regionOf(std::uint64_t address) const {
    if (address >= namespaceStart_ && address - namespaceStart_ < window_) return Region::Namespace;
    if (address >= profile_.namePointerTable && address < tablesEnd_) return Region::Tables;
    return Region::Elsewhere;
  }

  /// Keeps one byte written at `address`, over any written there before, as when the patches
  /// are applied in order; false when it lies outside the namespace and the tables.
  bool keep(std::uint64_t address, char value, std::size_t lineNumber, std::size_t column,
            ScriptPlace patch) {
    switch (regionOf(address)) {
      case Region::Namespace:
        content_[address - namespaceStart_] = value;
        written_[address - namespaceStart_] = true;
        return true;
      case Region::Tables: {
        if (!tablePatchOpen_) {
          tablePatches_.push_back({patch});
          tablePatchOpen_ = true;
        }
        const std::size_t at = address - profile_.namePointerTable;
        if (table_.size() <= at) table_.resize(at + 1);
        table_[at] = {static_cast<unsigned char>(value), true,
                      static_cast<std::uint32_t>(lineNumber), static_cast<std::uint32_t>(column),
                      static_cast<std::uint32_t>(tablePatches_.size() - 1)};
        return true;
      }
      case Region::Elsewhere:
        break;
    }
    return false;
  }

  /// The slot's four bytes as far as the script writes them (null for a byte it does not).
  std::array<const TableByte*, 4> slotBytes(std::size_t slot) const {
    std::array<const TableByte*, 4> bytes{};
    for (std::size_t i = 0; i < bytes.size() && slot + i < table_.size(); ++i) {
      if (table_[slot + i].written) bytes[i] = &table_[slot + i];
    }
    return bytes;
  }

  static bool anyWritten(const std::array<const TableByte*, 4>& bytes) {
    return std::find_if(bytes.begin(), bytes.end(), [](const TableByte* b) { return b; }) !=
           bytes.end();
  }

  /// Where a slot of these bytes points, counted from the namespace's start; none when it is
  /// set only in part or points outside the namespace.
  std::optional<std::size_t> targetOf(const std::array<const TableByte*, 4>& bytes) const {
    if (std::find(bytes.begin(), bytes.end(), nullptr) != bytes.end()) return std::nullopt;
    const std::uint32_t offset = bytes[0]->value | (bytes[1]->value << 8);
    const std::uint32_t segment = bytes[2]->value | (bytes[3]->value << 8);
    const std::uint64_t target = std::uint64_t{segment} * 16 + offset;
    if (target < namespaceStart_ || target - namespaceStart_ >= window_) return std::nullopt;
    return target - namespaceStart_;
  }

  /// Turns the bytes written into the tables into the slots' texts. The entry-text table
  /// begins a whole number of slots after the name table, so every slot of either lies a
  /// multiple of the slot step from the name table's start. The entry slots end at the last
  /// one, in order, that points into the namespace; two slots in a row that the script writes
  /// and that do not (a text or numbers above the table) end the table before them, however
  /// bytes further on happen to read as pointers. A single such slot among good ones is a fault.
  void setSlots() {
    const std::size_t step = profile_.pointerSlotStep;
    const std::size_t entryStart = profile_.entryPointerTable - profile_.namePointerTable;
    std::size_t entriesEnd = entryStart;
    bool lastWrittenPointsElsewhere = false;
    for (std::size_t slot = entryStart; slot < table_.size(); slot += step) {
      const auto bytes = slotBytes(slot);
      if (targetOf(bytes)) {
        entriesEnd = slot + step;
        lastWrittenPointsElsewhere = false;
      } else if (anyWritten(bytes)) {
        if (lastWrittenPointsElsewhere) break;
        lastWrittenPointsElsewhere = true;
      }
    }
    for (std::size_t slot = 0; slot < entriesEnd && slot < table_.size() && !stopped();
         slot += step) {
      const auto bytes = slotBytes(slot);
      if (anyWritten(bytes)) setSlot(slot, bytes);
    }
    for (std::size_t at = entriesEnd; at < table_.size(); ++at) {
      if (!table_[at].written) continue;
      TablePatch& patch = tablePatches_[table_[at].patch];
      if (patch.toldElsewhere) continue;
      patch.toldElsewhere = true;
      leaveOut(patch.place, std::string(pastEntriesWhat));
    }
  }

  void setSlot(std::size_t slotOffset, const std::array<const TableByte*, 4>& bytes) {
    const std::size_t entryStart = profile_.entryPointerTable - profile_.namePointerTable;
    const bool isEntry = slotOffset >= entryStart;
    const SlotTable table = isEntry ? SlotTable::Entries : SlotTable::Names;
    const std::size_t index = (slotOffset - (isEntry ? entryStart : 0)) / profile_.pointerSlotStep;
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
    const std::optional<std::size_t> start = targetOf(bytes);
    if (!start) {
      fail(last->line, last->column,
           "the pointer of " + slot + " points outside the level namespace", table, index + 1);
      return;
    }
    auto known = textsByOffset_.find(*start);
    if (known == textsByOffset_.end()) {
      const std::size_t end = textEnd(*start);
      known = textsByOffset_.emplace(*start, end).first;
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
    slots[index] = SlotText{content_.substr(*start, known->second - *start), last->line, *start};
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
  std::vector<TablePatch> tablePatches_;
  bool tablePatchOpen_ = false;
  std::unordered_map<std::size_t, std::size_t> textsByOffset_;
  std::size_t leftOutUntold_ = 0;
  bool sawExt_ = false;
  bool sawOurExt_ = false;
  ScriptPlace firstExt_;
  std::optional<ScriptPlace> otherEpisodeExt_;
  const EpisodeProfile* otherEpisode_ = nullptr;
  bool toldNoExt_ = false;
  bool inOurFile_ = true;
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
  bool ended = false;
  visitScriptDirectives(script,
                        [&](const ScriptDirective& directive) {
                          ended = ended || directive.kind == DirectiveKind::End;
                        },
                        {});
  return ended;
}

const EpisodeProfile* scriptEpisode(std::string_view script) {
  std::optional<std::string_view> file;
  visitScriptDirectives(script,
                        [&](const ScriptDirective& directive) {
                          if (!file && directive.kind == DirectiveKind::Ext &&
                              (namesExtFile(episodeProfile6, directive.argument) ||
                               namesExtFile(episodeProfile5, directive.argument))) {
                            file = directive.argument;
                          }
                        },
                        {});
  for (const EpisodeProfile* profile : {&episodeProfile6, &episodeProfile5}) {
    if (file && namesExtFile(*profile, *file)) return profile;
  }
  return nullptr;
}

std::string noEpisodeNamed(std::string_view scriptName) {
  return std::string(scriptName) + ": no \"%ext\" line of it names either episode's file (" +
         std::string(extFileName(episodeProfile6)) + ", " +
         std::string(extFileName(episodeProfile5)) + "): give the episode, 6 or 5";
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
