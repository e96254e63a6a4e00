// Runs a program for a test, as a user would: its input given, its output and
// status collected; and reads the PNG files the tools write.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::testkit {

struct ran {
  std::optional<int> status;  // exit status, 128 + signal; nothing after a timeout (killed)
  std::string out, err;       // standard output and error
};

// Runs argv[0] with the rest as arguments and input on standard input (closed
// after it). env changes the environment: a value sets a variable, nothing
// removes it.
ran runTool(const std::vector<std::string>& argv, const std::string& input = "",
            const std::map<std::string, std::optional<std::string>>& env = {},
            std::chrono::seconds timeout = std::chrono::seconds(60));

// An 8-bit RGB picture read from a PNG; empty when it cannot be read.
struct picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};
picture readPNG(const std::string& path);

// A point inside the region of that name in a tool's touch-region listing
// ("x0 y0 x1 y1 NAME" lines), as "X,Y" near its top left corner rather than
// at its centre; empty when it is not listed.
std::string pointIn(const std::string& listing, const std::string& name);

}  // namespace vantrel::testkit
