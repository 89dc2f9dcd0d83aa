#pragma once

#include <lang/Hashtable.h>
#include <lang/Object.h>
#include <lang/String.h>
#include <lang/Tuple.h>

namespace game {

class TextGroup;

/// Replaces tokens in a text by fixed strings, or by other texts of a group looked up by id.
class TextFormatter : public lang::Object {
 public:
  /// No pairs.
  TextFormatter();
  ~TextFormatter() override;

  /// Stores the pair: the token is replaced by the replacement, or with isId by the group's text of the id that
  /// the replacement names. Replaces an earlier pair of the same token. An empty token matches nothing.
  void addPair(const lang::String& token, const lang::String& replacement, bool isId);
  /// Removes the token's pair; nothing when absent.
  void removePair(const lang::String& token);

  /// The text with every occurrence of every token replaced. The pairs apply one after another in the table's
  /// order; each searches the text as the earlier pairs left it, from the start, and goes on after the text it
  /// inserted, so a replacement that contains its own token is inserted once per occurrence. An id pair without
  /// a group inserts the replacement itself.
  lang::String format(const lang::String& text, const TextGroup* group) const;

  TextFormatter(const TextFormatter&) = delete;
  TextFormatter& operator=(const TextFormatter&) = delete;

 private:
  lang::Hashtable<lang::String, lang::Tuple<lang::String, bool>> m_pairs;
};

}  // namespace game
