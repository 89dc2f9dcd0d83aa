/*
 * Parses the input script, one event per line as "FRAME verb arguments", where '#' starts a
 * comment and blank lines are skipped. parseLine turns a line's words into an InputEvent, checking
 * each number against its range through number(); parse prefixes each LineError with the script
 * name and line number, caps the events per frame and stable-sorts them by frame, so events of one
 * frame keep their order in the file. load reads the file under a size cap and hands the text to
 * parse.
 */
#include <player/InputScript.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace player {

namespace {

/// Largest SDL key symbol the script may send (the range of SDL's key type).
constexpr int MAX_KEY = 511;
/// Largest raw motion the script may send (SDL carries it in 16 bits).
constexpr int MAX_MOTION = 32767;
/// Largest status number the script may report.
constexpr int MAX_STATUS = 99;

struct Named {
  const char* name;
  int value;
};

const Named KEYS[] = {{"power", InputScript::KEY_POWER},
                      {"return", InputScript::KEY_RETURN},
                      {"exit", InputScript::KEY_EXIT},
                      {"enter", InputScript::KEY_ENTER}};
const Named STATUSES[] = {{"stop", 0},   {"idle", 1},      {"monitor", 2},
                          {"moving", 3}, {"analysing", 4}, {"fail", InputScript::STATUS_FAIL}};

class LineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A decimal integer within [low, high], the whole word.
int number(const std::string& word, int low, int high, const char* what) {
  // Longer words are refused before conversion; strtol's range errors on the rest show in errno.
  if (word.empty() || word.size() > 12) throw LineError(std::string("bad ") + what + " '" + word + "'");
  char* end = nullptr;
  errno = 0;
  long value = strtol(word.c_str(), &end, 10);
  // The whole word must be the number: "12x" is refused.
  if (errno || end != word.c_str() + word.size()) throw LineError(std::string("bad ") + what + " '" + word + "'");
  // number("600", 0, 511, "key") throws "key 600 is outside 0..511".
  if (value < low || value > high)
    throw LineError(std::string(what) + " " + word + " is outside " + std::to_string(low) + ".." +
                    std::to_string(high));
  return int(value);
}

template <size_t N>
int namedOrNumber(const std::string& word, const Named (&names)[N], int high, const char* what) {
  // Names are tried first, so "power" gives KEY_POWER; any other word must be a number from 0 to
  // high.
  for (const Named& n : names)
    if (word == n.name) return n.value;
  return number(word, 0, high, what);
}

InputEvent parseLine(const std::vector<std::string>& words) {
  InputEvent event;
  // The caller passes only lines with at least one word, so words[0] exists.
  event.frame = number(words[0], 1, InputScript::MAX_FRAME, "frame");
  if (words.size() < 2) throw LineError("no event after the frame");
  const std::string& verb = words[1];
  auto expect = [&](size_t count, const char* form) {
    // The count must match exactly, so extra words are an error too.
    if (words.size() != count) throw LineError(std::string("expected '") + form + "'");
  };
  if (verb == "key") {
    expect(4, "FRAME key down|up KEY");
    if (words[2] != "down" && words[2] != "up") throw LineError("key must be followed by down or up");
    event.kind = words[2] == "down" ? InputEvent::KEY_DOWN : InputEvent::KEY_UP;
    // "12 key down enter" gives frame 12, KEY_DOWN and a = KEY_ENTER.
    event.a = namedOrNumber(words[3], KEYS, MAX_KEY, "key");
  } else if (verb == "move") {
    expect(4, "FRAME move DX DY");
    event.kind = InputEvent::MOVE;
    event.a = number(words[2], -MAX_MOTION, MAX_MOTION, "motion");
    event.b = number(words[3], -MAX_MOTION, MAX_MOTION, "motion");
  } else if (verb == "button") {
    expect(3, "FRAME button down|up");
    if (words[2] != "down" && words[2] != "up") throw LineError("button must be followed by down or up");
    // A button event carries no numbers; FrameDriver always sends the left button.
    event.kind = words[2] == "down" ? InputEvent::BUTTON_DOWN : InputEvent::BUTTON_UP;
  } else if (verb == "status") {
    expect(3, "FRAME status STATUS");
    event.kind = InputEvent::STATUS;
    event.a = namedOrNumber(words[2], STATUSES, MAX_STATUS, "status");
  } else {
    throw LineError("unknown event '" + verb + "' (key, move, button, status)");
  }
  return event;
}

}  // namespace

InputScript InputScript::parse(const std::string& text, const std::string& name) {
  InputScript script;
  std::map<int, int> perFrame;
  std::istringstream lines(text);
  std::string line;
  // Blank and comment lines count too, so error messages point at the file's own line.
  for (int lineNumber = 1; std::getline(lines, line); ++lineNumber) {
    size_t comment = line.find('#');
    // A '#' anywhere cuts off the rest of the line.
    if (comment != std::string::npos) line.erase(comment);
    std::istringstream wordStream(line);
    std::vector<std::string> words;
    for (std::string word; wordStream >> word;) words.push_back(word);
    if (words.empty()) continue;
    try {
      InputEvent event = parseLine(words);
      // Counted over the whole file before the event is kept, so the first event beyond the cap
      // throws, naming its frame.
      if (++perFrame[event.frame] > MAX_EVENTS_PER_FRAME)
        throw LineError("more than " + std::to_string(MAX_EVENTS_PER_FRAME) + " events in frame " +
                        std::to_string(event.frame));
      script.m_events.push_back(event);
    } catch (const LineError& e) {
      throw std::runtime_error(name + " line " + std::to_string(lineNumber) + ": " + e.what());
    }
  }
  // FrameDriver's deliver needs the events ordered by frame.
  std::stable_sort(script.m_events.begin(), script.m_events.end(),
                   [](const InputEvent& x, const InputEvent& y) { return x.frame < y.frame; });
  return script;
}

InputScript InputScript::load(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read the input script " + path);
  std::string text;
  char buffer[4096];
  // The last, partial chunk makes read fail, but gcount still holds its bytes, so they are
  // appended too.
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    text.append(buffer, size_t(file.gcount()));
    // The size is checked after each chunk, so at most one chunk beyond MAX_BYTES is read before
    // the refusal.
    if (text.size() > MAX_BYTES)
      throw std::runtime_error("the input script " + path + " is larger than " + std::to_string(MAX_BYTES) + " bytes");
  }
  // Reaching the end of the file sets only eof and fail; bad marks a real read error.
  if (file.bad()) throw std::runtime_error("cannot read the input script " + path);
  return parse(text, path);
}

}  // namespace player
