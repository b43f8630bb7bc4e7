#pragma once
// The lines of a trace whose event is `event`, in order.

#include <sstream>
#include <string>
#include <vector>

namespace rl::testing {

inline std::vector<std::string> trace_lines_of(const std::string& trace, const std::string& event) {
  std::vector<std::string> out;
  std::istringstream in(trace);
  const std::string key = "\"event\":\"" + event + "\"";
  for (std::string line; std::getline(in, line);)
    if (line.find(key) != std::string::npos) out.push_back(line);
  return out;
}

}  // namespace rl::testing
