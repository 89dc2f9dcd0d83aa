#version 100
#define A
#pragma B
sort = backtofront ;
priority = 3 ;
technique T {
#ifdef A
 pass P { CullFace = FRONT ; }
#else
 pass Q { }
#endif
}
