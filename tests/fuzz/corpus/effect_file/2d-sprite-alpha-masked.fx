#version 100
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
		BlendFuncSrc = ONE ;
		BlendFuncDst = ONE_MINUS_SRC_ALPHA ;
	}
}
