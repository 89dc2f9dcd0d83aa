#pragma once

// The version functions of the TV's Qvane runtime (the motion-sensing pointer, the cursor and the gesture
// recogniser). On this machine the runtime is the stand-in of this folder.

extern "C" {

/// The runtime's own version number.
unsigned Get_Qvane_Platform_Version();

/// Selects the interface version the caller was built for; a caller makes it its first runtime call.
void Set_USE_QV_Pfm_VER(unsigned version);
}
