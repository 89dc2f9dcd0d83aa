// #include "none"
#include "a.fxh"
