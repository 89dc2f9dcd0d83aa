#pragma once

// The exported log sink: a message in the colour of its level, to standard output or to the log socket.

#include <SDL_net.h>

/// The process-wide log socket; nothing opens it, so the sink prints.
extern TCPsocket gLogSocket;

extern "C" {
/// Writes the message coloured by the first of "INFO" (white), "ERROR" (red), "WARN" (yellow) found in it, to
/// the log socket when one is open and to standard output otherwise. Exported for the host; nothing in the
/// library calls it. A null message writes nothing.
void smarttv_network_send_msg(const char* message);
}
