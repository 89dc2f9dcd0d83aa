#version 100
#define FULL_COLOR
#include "2d-sprite.fxh"
