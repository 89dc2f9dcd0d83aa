#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>

namespace gr {

/// Base of every resource a context creates (primitives, shaders, textures, cube textures, palettes,
/// images): a reference-counted object with a class id and a lock protocol around access to its data.
class ContextObject : public lang::Object {
 public:
  /// Set by each base class's constructor.
  enum ClassId {
    CLASSID_PRIMITIVE = 0,
    CLASSID_SHADER = 1,
    CLASSID_TEXTURE = 2,
    CLASSID_CUBETEXTURE = 3,
    CLASSID_PALETTE = 4,
    CLASSID_IMAGE = 5
  };

  enum LockType { LOCK_READ = 1, LOCK_WRITE = 2, LOCK_READWRITE = 3 };

  /// Scope guard of one access to an object's data: locks in the constructor, unlocks in the destructor,
  /// and keeps the object alive in between.
  class Lock {
   public:
    /// Takes a counted reference, then calls obj->lock(type). A null object is neither locked nor unlocked.
    Lock(ContextObject* obj, LockType type);
    /// Calls unlock() on the object, then releases the reference (which may delete the object).
    ~Lock();

    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    lang::Ptr<ContextObject> m_obj;
  };

  explicit ContextObject(ClassId id) : m_classId(id) {}

  ClassId classId() const { return m_classId; }

  /// Starts an access of the given type. The base does nothing.
  virtual void lock(LockType /*type*/) {}
  /// Ends the access; an implementation that keeps device copies refreshes them after a write lock. The
  /// base does nothing.
  virtual void unlock() {}
  /// The access currently allowed; the base always allows reading and writing (LOCK_READWRITE).
  virtual int locked() const { return LOCK_READWRITE; }

 private:
  ClassId m_classId;
};

}  // namespace gr
