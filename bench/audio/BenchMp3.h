#pragma once

// The MP3s the audio benchmarks decode: stereo at 44100 Hz, 128 kbit/s, a tone over pink noise, 20 seconds long
// or a tenth of a second (a short sound that loops), made by sox and lame the first time each is asked for (empty
// when either tool is missing).

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace benchaudio {

// The MP3 of the given length; empty when sox or lame fails.
inline std::vector<unsigned char> madeMp3(const std::string& seconds) {
  char dir[] = "/tmp/mp3bench-XXXXXX";
  if (!mkdtemp(dir)) return std::vector<unsigned char>();
  const std::string wav = std::string(dir) + "/b.wav", mp3 = std::string(dir) + "/b.mp3";
  const std::string make = "sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth " + seconds +
                           " sine 440 pinknoise gain -9 && lame --quiet -b 128 '" + wav + "' '" + mp3 + "'";
  std::vector<unsigned char> out;
  if (std::system((make + " >/dev/null 2>&1").c_str()) == 0) {
    std::ifstream in(mp3, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
  return out;
}

inline const std::vector<unsigned char>& twentySecondMp3() {
  static const std::vector<unsigned char> bytes = madeMp3("20");
  return bytes;
}

inline const std::vector<unsigned char>& tenthOfASecondMp3() {
  static const std::vector<unsigned char> bytes = madeMp3("0.1");
  return bytes;
}

}  // namespace benchaudio
