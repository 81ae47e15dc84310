/*
 * Builds the report for people on one episode's check. It starts with a header and the space used
 * against the space available, shown with a bar. Then it lists each level's entry and name texts,
 * split into the lines the game shows, followed by the texts to shorten when they do not fit, the
 * warnings, the state of the patch script and a closing verdict. Every byte from a list or file
 * name passes through printable, so the output stays ASCII except where ShowingBytes allows a
 * UTF-8 character beside its bytes. reportText calls the other helpers in that order, and each
 * call builds a fresh string from the report alone.
 */
#include "check/report_text.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "console/character_width.h"

namespace lvltext {
namespace {

// Cells in the room bar, whatever the room: a full bar is always 40 characters between its
// brackets.
constexpr std::size_t barWidth = 40;
// Bytes of one game line shown before it is cut with "..."; the cut counts raw bytes, so the shown
// form can be longer once bytes become <XX>.
constexpr std::size_t longestShownLine = 100;
// A file that is no list at all can give a warning on every line; the first ones tell enough.
constexpr std::size_t listedWarnings = 200;
// The lines that share a stored text, named in a warning about it.
constexpr std::size_t listedSharingLines = 10;

// Two uppercase hex digits; the three-byte buffer holds them and the closing NUL, so 0x0D gives
// "0D".
std::string hexByte(unsigned char byte) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

// Only a count of exactly 1 takes the singular: plural(0, "byte", "bytes") gives "0 bytes".
std::string plural(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string lineRange(std::size_t first, std::size_t last) {
  return first == last ? "line " + std::to_string(first)
                       : "lines " + std::to_string(first) + " to " + std::to_string(last);
}

// Any list that is not Entries gives the names summary.
const ListSummary& summaryOf(const EpisodeReport& report, ListKind list) {
  return list == ListKind::Entries ? report.entries : report.names;
}

// Names a list line by its level number, such as "level 7's name" or "level 7's entry text".
std::string textOfLine(const ListLine& line) {
  return "level " + std::to_string(line.line) + "'s " +
         (line.list == ListKind::Names ? "name" : "entry text");
}

// Only NUL, TAB and CR get a name; any other control byte, such as 0x1B, shows as "<1B>".
std::string controlName(unsigned char byte) {
  switch (byte) {
    case 0x00:
      return "NUL <00>";
    case 0x09:
      return "TAB <09>";
    case 0x0D:
      return "CR <0D>";
    default:
      return std::string("<").append(hexByte(byte)).append(">");
  }
}

/// True when a terminal shows the character as a glyph of its own: not a control, a combining
/// mark, or a character that changes the direction or breaking of what follows.
bool showsAsGlyph(char32_t codePoint) {
  // Code points below 0xA0 include the C0 controls, DEL and the C1 controls; width 0 excludes
  // combining and other zero-width characters.
  if (codePoint < 0xA0 || characterWidth(codePoint) == 0) return false;
  const bool formatting = (codePoint >= 0x200B && codePoint <= 0x200F) ||
                          (codePoint >= 0x2028 && codePoint <= 0x202E) ||
                          (codePoint >= 0x2060 && codePoint <= 0x206F) || codePoint == 0xFEFF;
  return !formatting;
}

/// A byte of 0x80 and above, or a UTF-8 character, as the warning names it.
std::string highBytesName(std::string_view bytes, ShowingBytes showing) {
  // A single byte gets only its <XX> form; a well-formed multi-byte sequence also gets its code
  // point. For example, C3 A9 gives "<C3><A9> (UTF-8 for U+00E9 é)" when showing.utf8 is set, and
  // the character is left out otherwise.
  std::string name = printable(bytes);
  char32_t codePoint = 0;
  if (bytes.size() > 1 && decodeUtf8(bytes, codePoint)) {
    char number[16];
    // %04X pads to at least four digits; larger code points take more, and 16 bytes holds any of
    // them.
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(codePoint));
    name += std::string(" (UTF-8 for ") + number;
    if (showing.utf8 && showsAsGlyph(codePoint)) name += std::string(" ").append(bytes);
    name += ")";
  }
  return name;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string all;
  // The separator goes only between parts: one part gives it alone, and an empty vector gives "".
  for (const std::string& part : parts) all += (all.empty() ? "" : ", ") + part;
  return all;
}

/// "; levels that share it show it wrong too: ...", naming them, a part of it with
/// `partNote` in brackets; or nothing when no other line shares the stored text.
std::string sharersPart(const Warning& warning, std::string_view partNote) {
  // At most listedSharingLines sharers are named and the rest are counted: with 13 sharers, 10 are
  // named, then "and 3 more", since names then holds 10.
  if (warning.sharedBy.empty()) return {};
  std::vector<std::string> names;
  for (const SharingLine& sharing :
       std::span(warning.sharedBy).first(std::min(warning.sharedBy.size(), listedSharingLines))) {
    names.push_back(textOfLine(sharing.line));
    // A sharer that holds only part of the stored text, such as its end, is marked with partNote.
    if (!sharing.whole) names.back().append(" (").append(partNote).append(")");
  }
  if (names.size() < warning.sharedBy.size()) {
    names.push_back("and " + std::to_string(warning.sharedBy.size() - names.size()) + " more");
  }
  return std::string(warning.sharedBy.size() == 1 ? "; a level that shares it shows it"
                                                  : "; levels that share it show it") +
         " wrong too: " + joined(names);
}

/// A text as the game shows it: its lines, each quoted; a very long one cut short.
std::vector<std::string> shownLines(std::string_view text) {
  std::vector<std::string> lines;
  // gameLines always yields at least one line, so reportText can take lines.front() even for an
  // empty text, which shows as "".
  for (const std::string_view line : gameLines(text)) {
    std::string quoted = "\"";
    quoted.append(printable(line.substr(0, longestShownLine))).append("\"");
    if (line.size() > longestShownLine) quoted += "...";
    lines.push_back(std::move(quoted));
  }
  return lines;
}

std::string bar(std::size_t used, std::size_t room) {
  // The filled cells are used * 40 / room, capped at 40, while the percent is not capped. With 300
  // of 400 bytes used, 30 cells are filled and the bar reads 75%; with 500 of 400, all 40 are
  // filled and it reads 125%. No room at all shows a full bar at 100%.
  const std::size_t filled = std::min(barWidth, room == 0 ? barWidth : used * barWidth / room);
  std::string shown = "[" + std::string(filled, '#') + std::string(barWidth - filled, '.') + "]";
  shown += " " + std::to_string(room == 0 ? 100 : used * 100 / room) + "%";
  return shown;
}

std::string scriptLine(const EpisodeReport& report) {
  // The Missing case names the standard file; the other cases name the file as found.
  const std::string standardName(report.profile->patchScriptFile);
  std::string shown = standardName;
  const std::string program(report.profile->programName);
  // A script given by its own name is only checked to hold the program's output. Stale then still
  // reads as complete, and it returns before the switch below.
  if (report.scriptNamed) {
    // A script of its own name holds what the program writes, and may hold more.
    shown = printable(report.scriptFoundName);
    if (report.script == ScriptState::Stale) {
      return shown + ": complete; it holds more than, or other than, what " + program +
             " writes from these lists";
    }
  } else if (report.scriptFoundName != standardName) {
    // A script found under another spelling of the standard name is named both ways.
    shown += " (found as " + printable(report.scriptFoundName) + ")";
  }
  // No default case: a state not listed falls through to the Current sentence.
  switch (report.script) {
    case ScriptState::Missing:
      return standardName + ": not there; " + program + " writes it";
    case ScriptState::Incomplete:
      return shown + ": incomplete (no %end at its end); do not apply it";
    case ScriptState::Stale:
      return shown + ": complete, but not what " + program +
             " would write now from these lists; run " + program + " again";
    case ScriptState::Current:
      break;
  }
  return shown + ": complete, and what " + program + " would write now";
}

}  // namespace

// Each byte outside 0x20 to 0x7E becomes <XX>, so "A\tB" gives "A<09>B", and an empty input gives
// "".
std::string printable(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      shown.append("<").append(hexByte(byte)).append(">");
    }
  }
  return shown;
}

// Each underscore ends one line: "a__b" gives "a", "", "b", a trailing underscore adds an empty
// last line, and "" gives one empty line. When no underscore is left, the length npos - start is
// clamped by substr to the rest of the text.
std::vector<std::string_view> gameLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    const std::size_t underscore = text.find('_', start);
    lines.push_back(text.substr(start, underscore - start));
    if (underscore == std::string_view::npos) return lines;
    start = underscore + 1;
  }
}

std::string warningMessage(const EpisodeReport& report, const Warning& warning,
                           ShowingBytes showing) {
  // Each kind builds its own sentence; a value outside the enum leaves the switch and gives an
  // empty message.
  switch (warning.kind) {
    case WarningKind::Missing:
      return "missing, read as an empty list";
    case WarningKind::Unreadable:
      return "cannot be read: " + printable(warning.detail);
    case WarningKind::ByteOrderMark:
      return "starts with a byte order mark <EF><BB><BF>, which the game shows; save the list "
             "without one";
    case WarningKind::CrOnlyLineEnds:
      return "its lines end with CR alone, so the whole list is read as one line; save it with "
             "LF or CR LF line ends";
    case WarningKind::ControlBytes: {
      std::vector<std::string> names;
      for (const std::string& byte : warning.bytes) {
        // Each entry of warning.bytes must hold at least one byte; only its first byte is named.
        names.push_back(controlName(static_cast<unsigned char>(byte.front())));
      }
      return "control bytes inside the line: " + joined(names);
    }
    case WarningKind::HighBytes: {
      std::vector<std::string> names;
      for (const std::string& bytes : warning.bytes) names.push_back(highBytesName(bytes, showing));
      return "bytes 80 and above, which the game's DOS font shows as other characters: " +
             joined(names);
    }
    case WarningKind::HashInText:
      return "holds a #, where some patch loaders start a comment, even inside quotes: they lose "
             "the whole quoted piece that holds it and the text's closing NUL, so from that "
             "piece on the game shows whatever bytes were there before" +
             sharersPart(warning, "its end");
    case WarningKind::BackslashN:
      return "holds \\n followed by a space, so some patch loaders turn every \\n of its script "
             "line into a line break: the game shows a line break instead of \\n, and the text "
             "is shorter" +
             sharersPart(warning, "its end, shifted");
    case WarningKind::NulInText:
      if (warning.sharesWith) {
        return "shares " + textOfLine(*warning.sharesWith) +
               ", which holds a NUL byte, where some patch loaders stop reading its script line: "
               "nothing of that text is written from the quoted piece with the NUL on, so the "
               "game shows whatever bytes were there before here too";
      }
      return "holds a NUL byte, where some patch loaders stop reading its script line: the quoted "
             "piece that holds it is never closed, so nothing of the text is written from that "
             "piece on and the game shows whatever bytes were there before, not the text up to "
             "the NUL" +
             sharersPart(warning, "its end");
    case WarningKind::LongScriptLine:
      return "makes a script line of " + std::to_string(warning.length) +
             " bytes before its CR LF; some patch loaders never read a line of more than " +
             std::to_string(longestWholeScriptLine) +
             " bytes whole and then never end reading the script: the game never starts";
    case WarningKind::PastNameSlots: {
      // The slot count comes from the episode profile, so the message follows that profile.
      const std::string slots = std::to_string(nameSlotCount(*report.profile));
      std::string message = "past the ";
      message.append(slots).append("th name, not read (the game has ");
      return message.append(slots).append(" name slots)");
    }
    case WarningKind::EmptyAtEnd:
      return "empty at the end of the list; each takes a level slot";
  }
  return {};
}

std::string verdictLine(const EpisodeReport& report) {
  const std::string program(report.profile->programName);
  if (report.outcome == RunOutcome::ListUnreadable) {
    // The entries list's failure is named when it has one; otherwise the names list is taken as
    // the one that failed.
    const ListSummary& failed = report.entries.failure.empty() ? report.names : report.entries;
    return program + " cannot read " + printable(failed.foundName) + ": " +
           printable(failed.failure);
  }
  // report.fits() alone picks the wording; warnings only add their count.
  std::string verdict = report.fits() ? "The texts fit" : "The texts do not fit";
  if (!report.warnings.empty()) {
    verdict += ", with " + plural(report.warnings.size(), "warning", "warnings") + " above";
  }
  return verdict + (report.fits() ? ": " + program + " writes a complete patch script."
                                  : ": " + program +
                                        " would stop with the namespace notice and an "
                                        "incomplete script.");
}

std::string reportText(const EpisodeReport& report, ShowingBytes showing) {
  const EpisodeProfile& profile = *report.profile;
  // The episode is named by the last character of the profile's extLine.
  std::string out = "Episode " + std::string(1, profile.extLine.back()) + " (" +
                    std::string(profile.programName) + ")\n";
  if (report.scriptNamed) {
    out += "Read from " + printable(report.scriptFoundName) +
           ", as the lists lvltext-lists would write\n";
  } else if (report.readFromScript) {
    out += "No lists here: read from " + printable(report.scriptFoundName) +
           ", as the lists lvltext-lists would write\n";
  }
  for (const ScriptProblem& note : report.scriptNotes) {
    out += describeProblem(printable(report.scriptFoundName), note) + "\n";
  }
  // A list is mentioned here only when it was found under a name other than the expected one.
  for (const ListSummary* list : {&report.entries, &report.names}) {
    if (list->present && list->foundName != list->expectedName) {
      out += list->expectedName + ": read from " + printable(list->foundName) + "\n";
    }
  }
  const std::size_t used = report.used;
  const std::size_t room = report.available;
  // When not every text was placed, the check stopped at placingLimit, so used is no full count
  // and only the lower bound is given.
  if (report.placedAll) {
    out += "Room: " + std::to_string(used) + " of " + std::to_string(room) + " bytes used, ";
    out += used <= room ? std::to_string(room - used) + " left\n"
                        : std::to_string(used - room) + " over\n";
  } else {
    out += "Room: more than " + std::to_string(placingLimit) + " bytes needed, of " +
           std::to_string(room) + "; the check stopped placing texts there\n";
  }
  out += bar(used, room) + "\n";

  for (const LevelReport& level : report.levels) {
    out += "Level " + std::to_string(level.level) + "\n";
    // The entry comes before the name; an absent text is skipped. A text that reuses another's
    // stored bytes takes 0 bytes and names the text it shares.
    for (const std::optional<PlacedText>* placed : {&level.entry, &level.name}) {
      if (!*placed) continue;
      const PlacedText& text = **placed;
      const std::vector<std::string> lines = shownLines(text.text);
      out += (placed == &level.name ? "  name  " : "  entry ") + lines.front() + " ";
      if (text.sharesWith) {
        out += "0 bytes, " + std::string(text.sharesWhole ? "the same as " : "the end of ") +
               textOfLine(*text.sharesWith);
      } else {
        out += plural(text.takes, "byte", "bytes");
      }
      out += "\n";
      // "  name  " and "  entry " are both 8 characters, so 8 spaces put later game lines under
      // the first one's quote.
      for (std::size_t i = 1; i < lines.size(); ++i) out += "        " + lines[i] + "\n";
    }
  }
  if (report.levelsLeftOut > 0) {
    out +=
        "  ... and " + plural(report.levelsLeftOut, "more level", "more levels") + ", not listed\n";
  }

  if (!report.placedAll) {
    out += "Over by more than " + plural(placingLimit - room, "byte", "bytes") +
           ": far more than the game's room.\n";
  } else if (used > room) {
    out += "Over by " + plural(used - room, "byte", "bytes") + ". Shorten first:\n";
    for (const ShortenCandidate& candidate : report.shortenFirst) {
      out += "  " + textOfLine(candidate.first) + ": frees " +
             plural(candidate.frees, "byte", "bytes");
      // A text that no other level has frees its bytes when it alone is removed; shared text frees
      // them only when removed at every level that has it.
      if (candidate.alsoAt.empty()) {
        out += " if removed\n";
        continue;
      }
      std::vector<std::string> others;
      for (const ListLine& line : candidate.alsoAt) others.push_back(textOfLine(line));
      out += " only if removed at every level that has it (also " + joined(others) + ")\n";
    }
  }

  if (!report.warnings.empty()) {
    out += "Warnings\n";
    // At most listedWarnings warnings are printed, and the number left out is given after them.
    const std::size_t shown = std::min(report.warnings.size(), listedWarnings);
    for (const Warning& warning : std::span(report.warnings).first(shown)) {
      out += "  " + summaryOf(report, warning.list).expectedName;
      if (warning.line > 0) {
        // A lastLine below line is taken as line, so such a warning names a single line.
        out += " " + lineRange(warning.line, std::max(warning.line, warning.lastLine));
      }
      out += ": " + warningMessage(report, warning, showing) + "\n";
    }
    if (shown < report.warnings.size()) {
      out += "  ... and " +
             plural(report.warnings.size() - shown, "more warning", "more warnings") +
             ", not listed\n";
    }
  }
  // The script state and the verdict always close the report, in that order.
  out += scriptLine(report) + "\n";
  out += verdictLine(report) + "\n";
  return out;
}

}  // namespace lvltext
