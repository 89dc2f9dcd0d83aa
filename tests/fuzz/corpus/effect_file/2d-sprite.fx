#version 100
#include "2d-sprite.fxh"
