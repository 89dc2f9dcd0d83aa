#version 100
#include "2d-vertexcolor.fxh"
