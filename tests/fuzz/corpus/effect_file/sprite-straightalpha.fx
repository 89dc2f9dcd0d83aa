#version 100
#define STRAIGHT_ALPHA
technique Default
{
	pass P0
	{
		VertexShader = 2d-sprite-masked.vs ;
		PixelShader = 2d-sprite-masked.fs ;
		EnableCulling = FALSE ;
		EnableDepthTest = FALSE ;
		EnableDepthMask = FALSE ;
		EnableBlending = TRUE ;
		BlendEquation = FUNC_ADD ;
		BlendFuncSrc = SRC_ALPHA ;
		BlendFuncDst = ONE_MINUS_SRC_ALPHA ;
	}
}
