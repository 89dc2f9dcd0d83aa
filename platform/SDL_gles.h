#pragma once

// The SDL GLES add-on: the OpenGL ES context that goes with SDL's video surface.
//
// On this machine the add-on works over EGL. When SDL has an X11 window, the context draws into that window;
// otherwise (SDL's dummy video driver, no video mode, no display) it draws into a 1920 x 1080 pbuffer of Mesa's
// surfaceless platform, so that everything renders headless with the software renderer.
//
// A caller asks for an OpenGL ES version with SDL_GLES_SetAttribute(SDL_GLES_VERSION, n) after setting the
// video mode; from then on an OpenGL ES 2.0 context is current on the calling thread, and GL calls draw into
// the window or pbuffer. SDL_GLES_SwapBuffers shows the finished frame.

#ifdef __cplusplus
extern "C" {
#endif

/// Attributes of SDL_GLES_SetAttribute and SDL_GLES_GetAttribute.
enum SDL_GLES_Attr {
  /// The OpenGL ES version the caller draws with: 1 or 2. Every accepted version gets an OpenGL ES 2.0
  /// context, the only kind this add-on creates.
  SDL_GLES_VERSION = 14
};

/// Sets an attribute. Setting the version makes the add-on's context current, creating it (and its surface)
/// on first use. Returns 0 when accepted and -1 when the attribute or value is unknown or no context can be
/// made; SDL_GetError() then tells why.
int SDL_GLES_SetAttribute(int attr, int value);

/// Reads an attribute into *value (0 when the version was never set). Returns 0, or -1 for an unknown
/// attribute.
int SDL_GLES_GetAttribute(int attr, int* value);

/// Presents the frame drawn into the current surface. A window shows it at the display's next refresh and
/// returns no sooner than 1/60 s after the previous frame, which paces the game; a headless pbuffer has
/// nothing to show and returns at once.
void SDL_GLES_SwapBuffers(void);

/// True (1) when the add-on's context exists and draws into a window, 0 for the headless pbuffer or when no
/// context exists.
int SDL_GLES_IsWindowSurface(void);

/// Releases the context, its surface and the EGL display. A later SDL_GLES_SetAttribute of the version
/// creates them anew.
void SDL_GLES_Quit(void);

#ifdef __cplusplus
}
#endif
