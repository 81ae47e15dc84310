#pragma once
// A stand-in for the check's report as data, with its interface, until that lands; removed then.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator/episode_profile.h"
#include "textfiles/file_system.h"

namespace lvltext {

struct ListReading {
  std::string expectedName;
  std::string foundName;
  bool present = false;
  std::vector<std::string> lines;
  std::string failure;
};

ListReading readList(FileSystem& fileSystem, std::string_view name);

struct EpisodeReport {
  std::string json;
};

EpisodeReport checkLists(const EpisodeProfile& profile, const ListReading& entries,
                         const ListReading& names, const std::optional<std::string>& script);

std::string reportJson(const std::vector<EpisodeReport>& episodes);

}  // namespace lvltext
