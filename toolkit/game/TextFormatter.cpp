/*
 * Keeps token-to-replacement pairs and applies them one after another to a text, each pair over
 * the result the earlier ones left.
 */
#include <game/TextFormatter.h>
#include <game/TextGroup.h>

namespace game {

TextFormatter::TextFormatter() {}

TextFormatter::~TextFormatter() {}

void TextFormatter::addPair(const lang::String& token, const lang::String& replacement, bool isId) {
  m_pairs[token] = lang::Tuple<lang::String, bool>(replacement, isId);
}

void TextFormatter::removePair(const lang::String& token) { m_pairs.remove(token); }

lang::String TextFormatter::format(const lang::String& text, const TextGroup* group) const {
  lang::String result = text;
  for (auto it = m_pairs.begin(); it != m_pairs.end(); ++it) {
    const lang::String& token = it.key();
    // An empty token would match everywhere without ever moving on.
    if (token.isEmpty()) continue;
    const lang::Tuple<lang::String, bool>& pair = it.value();
    // An id pair looks the text up through the group, which stores the id as its own text when the
    // id has none.
    const lang::String replacement = pair.second && group ? group->get(pair.first) : pair.first;
    int at = result.indexOf(token, 0);
    while (at >= 0) {
      result = result.substring(0, unsigned(at)) + replacement + result.substring(at + token.length());
      // Searching resumes after the inserted text, so token "a" replaced by "aa" turns "a" into
      // "aa" and stops.
      at = result.indexOf(token, at + replacement.length());
    }
  }
  return result;
}

}  // namespace game
