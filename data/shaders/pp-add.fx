#version 100
technique Default
{
	pass P0
	{
		VertexShader = pp.vs ;
		PixelShader = pp-copy.fs ;
		EnableCulling = FALSE ;
		EnableDepthTest = FALSE ;
		EnableDepthMask = FALSE ;
		EnableBlending = TRUE ;
		BlendEquation = FUNC_ADD ;
		BlendFuncSrc = ONE ;
		BlendFuncDst = ONE ;
	}
}
