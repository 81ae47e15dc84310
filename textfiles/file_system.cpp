/*
 * Finds a file's name ignoring ASCII case and reads a whole file under a size limit. readWholeFile
 * resolves the name through the file system and refuses the file early when its reported size is
 * over the limit. Otherwise it appends 64 KiB blocks until a read returns 0, checking the limit
 * again on each block.
 */
#include "textfiles/file_system.h"

namespace lvltext {
namespace {

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string nameInAnyCase(std::string_view wanted, const std::vector<std::string>& names) {
  const std::string* found = nullptr;
  for (const std::string& name : names) {
    if (name == wanted) return name;
    // Among several case-blind matches the smallest in byte order wins, whatever the order of
    // `names`: for "Mod.txt", "mod.txt" and "MOD.txt" give "MOD.txt".
    if (equalIgnoringAsciiCase(name, wanted) && (found == nullptr || name < *found)) {
      found = &name;
    }
  }
  return found != nullptr ? *found : std::string(wanted);
}

WholeFile readWholeFile(FileSystem& fileSystem, std::string_view name, std::size_t limit) {
  WholeFile whole;
  whole.foundName = fileSystem.resolveName(name);
  const std::unique_ptr<InputFile> file = fileSystem.openForReading(whole.foundName);
  if (file == nullptr) return whole;
  whole.present = true;
  if (const auto size = file->size(); size && *size > limit) {
    whole.tooLarge = true;
    return whole;
  }
  std::string block(65536, '\0');
  // A failed read also returns 0 and ends the loop, leaving the bytes read so far with `failure`
  // set.
  while (const std::size_t count = file->read(block.data(), block.size(), whole.failure)) {
    if (whole.bytes.size() + count > limit) {
      // The file grew, or its size was not known beforehand.
      whole.bytes.clear();
      whole.tooLarge = true;
      return whole;
    }
    whole.bytes.append(block, 0, count);
  }
  return whole;
}

}  // namespace lvltext
