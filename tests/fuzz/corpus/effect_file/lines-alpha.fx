#version 100
priority = 1 ;
technique Default
{
	pass P0
	{
		VertexShader = lines.vs ;
		PixelShader = lines.fs ;
		EnableCulling = FALSE ;
		EnableDepthTest = TRUE ;
		DepthFunc = LEQUAL ;
		EnableDepthMask = FALSE ;
		EnableBlending = TRUE ;
		BlendEquation = FUNC_ADD ;
		BlendFuncSrc = SRC_ALPHA ;
		BlendFuncDst = ONE_MINUS_SRC_ALPHA ;
	}
}
