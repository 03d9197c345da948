// The run log's header: when, on which window, and every setting that shapes a run.
#pragma once

#include <string>
#include <vector>

#include "capture/RunSettings.h"

// target: the target's title; titleKnown false (a desktop that tells no titles) adds the line
// "title: unknown" after it. Each line valid UTF-8, as the log holds it.
std::vector<std::string> RunLogHeader(const RunSettings& settings, const std::string& target,
                                      bool titleKnown = true);
