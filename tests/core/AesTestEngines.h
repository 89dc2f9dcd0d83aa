// The cipher engines a test runs on: the tables always, the CPU's AES instructions where it has them.
#pragma once

#include <lang/AES.h>
#include <lang/AESInstructions.h>

#include <string>
#include <vector>

inline std::vector<AES::Engine> aesEngines() {
  std::vector<AES::Engine> engines = {AES::TABLES};
  if (AESInstructions::available()) engines.push_back(AES::INSTRUCTIONS);
  return engines;
}

inline std::string aesEngineName(AES::Engine engine) { return engine == AES::TABLES ? "tables" : "instructions"; }
