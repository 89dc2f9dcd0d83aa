/*
 * Picks a colour for a log message from the level word found in it, then writes the colour, the
 * message and a reset to the log socket when gLogSocket is set, or to standard output otherwise.
 */
#include <framework/LogSink.h>

#include <cstdio>
#include <cstring>

TCPsocket gLogSocket = nullptr;

namespace {

/// Escape sequences of the three colours; each is COLOUR_BYTES long.
const char* const COLOUR_INFO = "\x1b[37;1m";
const char* const COLOUR_ERROR = "\x1b[31;1m";
const char* const COLOUR_WARN = "\x1b[33;1m";
constexpr int COLOUR_BYTES = 7;
const char* const COLOUR_RESET = "\x1b[0m";

}  // namespace

extern "C" void smarttv_network_send_msg(const char* message) {
  if (!message) return;
  // The words are tried in this order, anywhere in the text, so a message holding both "INFO" and
  // "ERROR" is white; a message with none gets neither colour nor reset.
  const char* colour = strstr(message, "INFO")    ? COLOUR_INFO
                       : strstr(message, "ERROR") ? COLOUR_ERROR
                       : strstr(message, "WARN")  ? COLOUR_WARN
                                                  : "";
  const char* reset = *colour ? COLOUR_RESET : "";
  if (!gLogSocket) {
    printf("%s%s%s", colour, message, reset);
    return;
  }
  // Each colour sequence is 7 bytes, while the shorter reset is measured with strlen.
  if (*colour) SDLNet_TCP_Send(gLogSocket, colour, COLOUR_BYTES);
  SDLNet_TCP_Send(gLogSocket, message, int(strlen(message)));
  if (*reset) SDLNet_TCP_Send(gLogSocket, reset, int(strlen(reset)));
}
