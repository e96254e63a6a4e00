// Test support without GoogleTest: a scratch directory and a scoped
// environment variable, for tests that touch files or the configuration
// directory and must never meet the user's own state file.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel::testkit {

// A fresh directory, removed with everything in it at the end of its scope.
struct tempDir {
  std::string path;
  tempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vantrel-test-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
  }
  ~tempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  tempDir(const tempDir&) = delete;
  tempDir& operator=(const tempDir&) = delete;
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Sets (or, given nullptr, unsets) an environment variable for its scope.
struct envVar {
  std::string name;
  std::optional<std::string> old;
  envVar(const char* n, const char* value) : name(n) {
    if (const char* v = getenv(n)) old = v;
    if (value)
      setenv(n, value, 1);
    else
      unsetenv(n);
  }
  ~envVar() {
    if (old)
      setenv(name.c_str(), old->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  envVar(const envVar&) = delete;
  envVar& operator=(const envVar&) = delete;
};

// The bytes of a file; empty when it cannot be read.
inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every path below dir, sorted.
inline std::vector<std::string> tree(const std::string& dir) {
  std::vector<std::string> v;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    v.push_back(e.path().string());
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace vantrel::testkit
