#include <lang/SystemCalls.h>
#include <lua/LuaBudget.h>

#include <algorithm>
#include <cstdio>

namespace lua {

LuaBudget::LuaBudget(LuaState* state, long long instructions, size_t memoryBytes, double seconds)
    : m_lua(state->interpreter()),
      m_accounting(LuaState::accounting(m_lua)),
      m_hook(lua_gethook(m_lua)),
      m_hookMask(lua_gethookmask(m_lua)),
      m_hookCount(lua_gethookcount(m_lua)),
      m_outer(),
      m_startLeft(0),
      m_startRefusals(0),
      m_startFailures(0),
      m_ownMemoryLimit(false) {
  if (m_accounting == nullptr) return;
  LuaState::Accounting& now = *m_accounting;
  m_startRefusals = now.refusals;
  m_startFailures = now.failures;
  m_outer = now;
  now.refused = false;
  if (memoryBytes != 0) {
    size_t limit = now.used + std::min(memoryBytes, size_t(-1) - now.used);
    if (m_outer.limit == 0 || limit < m_outer.limit) {
      now.limit = limit;
      now.reportedLimit = memoryBytes;
      now.refusedDemand = 0;
      m_ownMemoryLimit = true;
    }
  }
  if (instructions > 0) {
    if (!m_outer.counting || instructions < m_outer.instructionsLeft) {
      now.instructionsLeft = instructions;
      now.instructionBudget = instructions;
    }
    now.counting = true;
  }
  m_startLeft = now.instructionsLeft;
  if (seconds > 0) startTime(now, seconds);
  if (now.counting || now.timed) {
    now.thread = m_lua;
    lua_sethook(m_lua, checkBounds, LUA_MASKCOUNT, firstCount(now));
  }
}

LuaBudget::~LuaBudget() {
  if (m_accounting == nullptr) return;
  LuaState::Accounting& now = *m_accounting;
  long long spent = m_startLeft - now.instructionsLeft;
  long long outerLeft = m_outer.instructionsLeft - (m_outer.counting ? spent : 0);
  // The scope's bounds end; what the accounting keeps for the interpreter (the memory in use, the failures so
  // far, the close's seconds) stays as it is now, and so do the refusals, but those for the scope's own memory
  // bound alone: the outer scope judges its own bounds, and those outside it (see exceeded()).
  LuaState::Accounting kept = now;
  now = m_outer;
  now.used = kept.used;
  now.refused = kept.refused;
  if (!m_ownMemoryLimit || (m_outer.limit != 0 && kept.refusedDemand > m_outer.limit)) {
    now.refusals = kept.refusals;
    now.refusedDemand = std::max(m_outer.refusedDemand, kept.refusedDemand);
  }
  now.failures = kept.failures;
  now.closeSeconds = kept.closeSeconds;
  now.closing = kept.closing;
  now.instructionsLeft = outerLeft;
  lua_sethook(m_lua, m_hook, m_hookMask, m_hookCount);
}

void LuaBudget::bindThread(lua_State* thread) {
  LuaState::Accounting const* accounting = LuaState::accounting(thread);
  if (accounting == nullptr || !(accounting->counting || accounting->timed)) return;
  // Past a bound the thread stops at its first instruction, also one that an earlier resume bound.
  if (passed(*accounting)) {
    lua_sethook(thread, checkBounds, LUA_MASKCOUNT, 1);
  } else if (lua_gethook(thread) != checkBounds) {
    lua_sethook(thread, checkBounds, LUA_MASKCOUNT, firstCount(*accounting));
  }
}

void LuaBudget::bindClose(lua_State* lua, double seconds) {
  LuaState::Accounting* accounting = LuaState::accounting(lua);
  if (accounting == nullptr || seconds <= 0) return;
  startTime(*accounting, seconds);
  accounting->thread = lua;
  accounting->closing = true;
  lua_sethook(lua, checkBounds, LUA_MASKCOUNT, firstCount(*accounting));
}

void LuaBudget::startTime(LuaState::Accounting& accounting, double seconds) {
  auto span = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  auto deadline = lang::SystemCalls::current().now() + span;
  if (!accounting.timed || deadline < accounting.deadline) {
    accounting.deadline = deadline;
    accounting.seconds = seconds;
  }
  accounting.timed = true;
}

int LuaBudget::firstCount(LuaState::Accounting const& accounting) {
  return int(accounting.counting ? std::min(STEP, std::max(accounting.instructionsLeft, 1LL)) : STEP);
}

bool LuaBudget::passed(LuaState::Accounting const& accounting) {
  return (accounting.counting && accounting.instructionsLeft <= 0) ||
         (accounting.timed && lang::SystemCalls::current().now() >= accounting.deadline);
}

long long LuaBudget::instructionsUsed() const {
  return m_accounting != nullptr ? m_startLeft - m_accounting->instructionsLeft : 0;
}

bool LuaBudget::exceeded() const {
  if (m_accounting == nullptr) return false;
  const LuaState::Accounting& now = *m_accounting;
  return now.refusals != m_startRefusals || (now.counting && now.instructionsLeft <= 0) ||
         !LuaState::deadlineText(m_lua).isEmpty();
}

LuaException::Cause LuaBudget::cause() const {
  if (m_accounting == nullptr) return LuaException::CAUSE_SCRIPT;
  const LuaState::Accounting& now = *m_accounting;
  if (now.counting && now.instructionsLeft <= 0) return LuaException::CAUSE_INSTRUCTION_LIMIT;
  if (now.refusals != m_startRefusals && m_ownMemoryLimit) return LuaException::CAUSE_MEMORY_LIMIT;
  if (now.refusals != m_startRefusals || now.failures != m_startFailures) return LuaException::CAUSE_OUT_OF_MEMORY;
  if (!LuaState::deadlineText(m_lua).isEmpty()) return LuaException::CAUSE_TIME_LIMIT;
  return LuaException::CAUSE_SCRIPT;
}

// Runs every STEP instructions (fewer for the last ones of the budget). Once a bound is passed it runs on
// every instruction and raises the error each time: a script that catches it with pcall meets it again at
// its next instruction outside the protected call. So does the budget's own thread, and a coroutine's
// resumer takes the count over when the coroutine returns to it.
void LuaBudget::checkBounds(lua_State* lua, lua_Debug*) {
  LuaState::Accounting* accounting = LuaState::accounting(lua);
  if (accounting == nullptr || !(accounting->counting || accounting->timed)) return;
  lang::String error;
  long long next = STEP;
  if (accounting->counting) {
    long long& left = accounting->instructionsLeft;
    if (left > 0) left -= lua_gethookcount(lua);
    if (left <= 0) {
      char text[80];
      snprintf(text, sizeof(text), "Lua code ran past its budget of %lld instructions", accounting->instructionBudget);
      error = text;
    }
    next = std::min(next, left);
  }
  if (error.isEmpty()) error = LuaState::deadlineText(lua);
  if (error.isEmpty()) {
    if (next != lua_gethookcount(lua)) lua_sethook(lua, checkBounds, LUA_MASKCOUNT, int(next));
    return;
  }
  lua_sethook(lua, checkBounds, LUA_MASKCOUNT, 1);
  if (accounting->closing) LuaState::dropFinalizers(lua);
  lua_State* thread = accounting->thread;
  if (thread != nullptr && thread != lua && lua_gethook(thread) == checkBounds) {
    lua_sethook(thread, checkBounds, LUA_MASKCOUNT, 1);
  }
  lua_pushlstring(lua, error.c_str(), size_t(error.length()));
  lua_error(lua);
}

}  // namespace lua
