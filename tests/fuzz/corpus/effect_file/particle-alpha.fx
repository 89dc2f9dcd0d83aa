#version 100
#include "particle.fxh"
