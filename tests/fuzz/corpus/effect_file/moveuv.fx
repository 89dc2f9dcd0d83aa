#define ENABLE_MOVEUV
technique T { pass P { BlendFuncSrc = SRC_ALPHA ; } }