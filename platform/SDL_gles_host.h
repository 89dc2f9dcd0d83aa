#pragma once

// What the host program may ask of the SDL GLES add-on beyond the TV's interface (SDL_gles.h): a hook at each
// presented frame, with which the game player takes screenshots, feeds its input script and ends headless
// runs, the size of the drawing surface, and two settings with which tests make the add-on fail the way a
// device can. The game library calls none of these.

#ifdef __cplusplus
extern "C" {
#endif

/// Called on the thread that draws: with 0 when a version is first accepted (SDL video is up; the game has not
/// drawn yet), then with 1, 2, ... for each frame, inside SDL_GLES_SwapBuffers just before the buffers are
/// swapped, so the frame's pixels can still be read from the current surface.
typedef void (*SDL_GLES_FrameHook)(int frame, void* user);

/// Installs the frame hook (null removes it); user is handed back to it.
void SDL_GLES_SetFrameHook(SDL_GLES_FrameHook hook, void* user);

/// Size in pixels of the surface the context draws into; 0 x 0 without a context.
void SDL_GLES_GetSurfaceSize(int* width, int* height);

/// Bits of SDL_GLES_SetAcceptedVersions.
enum SDL_GLES_Versions { SDL_GLES_VERSION_1 = 1, SDL_GLES_VERSION_2 = 2 };

/// The OpenGL ES versions that SDL_GLES_SetAttribute accepts, as SDL_GLES_Versions bits; both by default.
void SDL_GLES_SetAcceptedVersions(unsigned versions);

/// When nonzero, an accepted version makes no context current, as on a device whose driver accepts the
/// attribute but cannot create a context; 0 by default.
void SDL_GLES_SetContextless(int contextless);

#ifdef __cplusplus
}
#endif
