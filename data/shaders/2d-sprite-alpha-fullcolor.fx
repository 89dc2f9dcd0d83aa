#version 100
#define ALPHA
#define FULL_COLOR
#include "2d-sprite.fxh"
