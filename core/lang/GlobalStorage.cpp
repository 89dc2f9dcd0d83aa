/*
 * Holds the single process-wide GlobalStorage instance, with every slot starting null.
 */
#include <lang/GlobalStorage.h>

namespace lang {

GlobalStorage GlobalStorage::sm_instance;

GlobalStorage::GlobalStorage() : sceneGlobals(nullptr), langGlobals(nullptr), reserved(nullptr), app(nullptr) {}

}  // namespace lang
