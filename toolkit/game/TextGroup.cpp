/*
 * Keeps the texts of one locale by id, each in a counted object, and formats them through a
 * formatter.
 */
#include <game/TextFormatter.h>
#include <game/TextGroup.h>

namespace game {

TextGroup::TextGroup() {}

TextGroup::~TextGroup() {}

void TextGroup::set(const lang::String& id, const lang::String& text) { m_texts[id] = new Text(text); }

const lang::String& TextGroup::get(const lang::String& id) const {
  Text* found = m_texts.get(id);
  if (found) return found->text;
  // The group is const here, but the table is mutable, so a missing id is stored with itself as
  // its text.
  lang::Ptr<Text> stored = new Text(id);
  m_texts[id] = stored;
  return stored->text;
}

void TextGroup::getIDs(lang::Array<lang::String>& ids) const {
  ids.resize(m_texts.size());
  int i = 0;
  for (auto it = m_texts.begin(); it != m_texts.end(); ++it) ids[i++] = it.key();
}

lang::String TextGroup::getFormatted(const lang::String& id, const TextFormatter& formatter) const {
  Text* found = m_texts.get(id);
  // Looking the id up directly, and not through get, keeps a missing id from being stored.
  return formatter.format(found ? found->text : lang::String(), this);
}

}  // namespace game
