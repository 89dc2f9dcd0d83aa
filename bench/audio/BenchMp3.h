#pragma once

// The MP3 the audio benchmarks decode: 20 seconds of stereo at 44100 Hz, 128 kbit/s, a tone over pink noise,
// made by sox and lame the first time it is asked for (empty when either tool is missing).

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace benchaudio {

inline const std::vector<unsigned char>& twentySecondMp3() {
  static const std::vector<unsigned char> bytes = [] {
    char dir[] = "/tmp/mp3bench-XXXXXX";
    if (!mkdtemp(dir)) return std::vector<unsigned char>();
    const std::string wav = std::string(dir) + "/b.wav", mp3 = std::string(dir) + "/b.mp3";
    const std::string make = "sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 20 sine 440 pinknoise gain -9 && " +
                             "lame --quiet -b 128 '" + wav + "' '" + mp3 + "'";
    std::vector<unsigned char> out;
    if (std::system((make + " >/dev/null 2>&1").c_str()) == 0) {
      std::ifstream in(mp3, std::ios::binary);
      out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());
    return out;
  }();
  return bytes;
}

}  // namespace benchaudio
