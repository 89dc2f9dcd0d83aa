#pragma once

#include <lang/Array.h>
#include <lang/Hashtable.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace game {

class TextFormatter;

/// The texts of one locale by text id. Ids are compared byte for byte.
class TextGroup : public lang::Object {
 public:
  /// No texts.
  TextGroup();
  ~TextGroup() override;

  /// Sets the text of an id, replacing an earlier one.
  void set(const lang::String& id, const lang::String& text);
  /// The text of the id. For an id without a text the answer is the id itself, which the group then stores as
  /// that id's text (later calls answer it and getIDs lists the id). The reference stays valid until the group is
  /// destroyed or the id's text is set again.
  const lang::String& get(const lang::String& id) const;
  /// Resizes the array to the number of ids and fills it with the ids, in the table's order.
  void getIDs(lang::Array<lang::String>& ids) const;
  /// The id's text (the empty text when the group has none; nothing is stored then) passed through the
  /// formatter with this group.
  lang::String getFormatted(const lang::String& id, const TextFormatter& formatter) const;

  TextGroup(const TextGroup&) = delete;
  TextGroup& operator=(const TextGroup&) = delete;

 private:
  // Each text lives in an object of its own, so that references handed out by get survive the table's growth.
  struct Text : lang::Object {
    lang::String text;
    explicit Text(const lang::String& t) : text(t) {}
  };
  mutable lang::Hashtable<lang::String, lang::Ptr<Text>> m_texts;
};

}  // namespace game
