#version 100
#define ALPHA
#include "2d-sprite.fxh"
