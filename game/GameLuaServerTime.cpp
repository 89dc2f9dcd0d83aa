// The server time request: the time service's answer and the local time, handed to the scripts.

#include <GameLua.h>
#include <ServerTimeRequest.h>
#include <framework/Log.h>
#include <lang/Throwable.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

#include <exception>

// Uses the request's default timeout.
void GameLua::currentTimeOnServerProc(lang::String url) {
  currentTimeOnServerProc(url, ServerTimeRequest::DEFAULT_TIMEOUT_MS);
}

// Fetches and parses the server time, then calls the script's currentTimeOnServerReceived with the
// server table followed by the local time table. If the fetch, the parse or the call throws, a
// warning is logged and the scripts get no call.
void GameLua::currentTimeOnServerProc(lang::String url, int timeoutMs) {
  try {
    const ServerTimeRequest::Time time = ServerTimeRequest::parse(ServerTimeRequest::fetch(url, timeoutMs));
    lua::LuaTable server(state());
    server.setNumber("year", time.year);
    server.setNumber("month", time.month);
    server.setNumber("day", time.day);
    server.setNumber("hour", time.hour);
    server.setNumber("minutes", time.minutes);
    server.setNumber("seconds", time.seconds);
    lua::LuaTable local = getCurrentTime();
    // The restore object is created after both tables are built, so it resets only what the call
    // itself pushes.
    lua::LuaStackRestore restore(state());
    pushMember("currentTimeOnServerReceived");
    lua::LuaState::pushTable(state()->interpreter(), &server);
    lua::LuaState::pushTable(state()->interpreter(), &local);
    state()->call(2, 0);
  } catch (const lang::Throwable& e) {
    framework::Log::printf("WARN: Server time request failed: %s\n", e.getMessage().format().c_str());
  } catch (const std::exception& e) {
    framework::Log::printf("WARN: Server time request failed: %s\n", e.what());
  }
}
