// Localisation files: the container's "TEXT" chunk with its "LDAT", "LIDS" and "TXGP" sub-chunks and the
// legacy layout; the locale codes, every locale's texts (one by one and all at once), and formatting.

#include <game/TextFormatter.h>
#include <game/TextGroup.h>
#include <game/TextGroupSet.h>
#include <lang/Array.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include "AssetFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  assetfuzz::Scratch& scratch = assetfuzz::scratch();
  if (!scratch.writeInput(data, size)) return 0;
  lang::Ptr<game::TextGroupSet> set = new game::TextGroupSet(scratch.input().c_str());
  try {
    set->loadLocaleCodes();
  } catch (const lang::Exception&) {
    return 0;
  }
  const lang::Array<lang::String> locales = set->getLocales();
  game::TextFormatter formatter;
  formatter.addPair("{0}", "zero", false);
  formatter.addPair("{ID}", "ID", true);
  for (int i = 0; i < locales.size() && i < 8; ++i) {
    try {
      game::TextGroup* group = set->loadTextGroup(locales[i]);
      if (!group) continue;
      lang::Array<lang::String> ids;
      group->getIDs(ids);
      for (const lang::String& id : ids) group->getFormatted(id, formatter);
      set->getTextGroup(locales[i]);
      set->releaseTextGroup(locales[i]);
    } catch (const lang::Exception&) {
    }
  }
  try {
    set->loadTextGroup("ALL");
    set->releaseTextGroup("ALL");
  } catch (const lang::Exception&) {
  }
  return 0;
}
