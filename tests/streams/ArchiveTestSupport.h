#pragma once

// Scratch directories and third-party command runs for the archive tests.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace archive_test {

/// A fresh directory under the test temporary directory, removed with the object.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = testing::TempDir() + "archiveXXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    const char* made = mkdtemp(buf.data());
    if (!made) ADD_FAILURE() << "mkdtemp failed";
    m_path = made ? made : "";
  }
  ~ScratchDir() {
    if (!m_path.empty()) std::system(("rm -rf '" + m_path + "'").c_str());
  }
  const std::string& path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

/// Runs a shell command (in dir when given) and returns what it printed; the exit status goes to status.
inline std::string run(const std::string& command, int* status = nullptr, const std::string& dir = "") {
  std::string full = dir.empty() ? command : "cd '" + dir + "' && " + command;
  FILE* pipe = popen((full + " 2>&1").c_str(), "r");
  std::string out;
  if (!pipe) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) out.append(buf, n);
  int rc = pclose(pipe);
  if (status) *status = rc;
  return out;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Bytes that compress somewhat: random words from a small alphabet, plus some noise.
inline std::string sampleBytes(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s;
  s.reserve(size);
  while (s.size() < size) {
    if (rng() % 4 == 0)
      s.push_back(char(rng()));
    else
      s.append("word" + std::to_string(rng() % 50) + " ");
  }
  s.resize(size);
  return s;
}

}  // namespace archive_test
