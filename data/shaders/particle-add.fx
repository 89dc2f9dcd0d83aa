#version 100
#define ADD
#include "particle.fxh"
