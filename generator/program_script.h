#pragma once

#include <string>
#include <vector>

#include "generator/episode_profile.h"
#include "generator/generator_run.h"

namespace lvltext {

/// The patch script a program writes, and its outcome.
struct ProgramScript {
  RunOutcome outcome;
  std::string script;
};

/// The patch script the episode's program writes from lists that read back as exactly these
/// lines, whole or as far as the run goes: written in memory, no file touched.
ProgramScript programScriptOf(const EpisodeProfile& profile,
                              const std::vector<std::string>& entryLines,
                              const std::vector<std::string>& nameLines);

}  // namespace lvltext
