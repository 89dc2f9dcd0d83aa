technique Default
{
	pass P0
	{
		VertexShader = 2d-sprite.vs ;
		PixelShader = 2d-sprite.fs ;
		EnableCulling = FALSE ;
		EnableDepthTest = FALSE ;
		EnableDepthMask = FALSE ;
#ifdef ALPHA
		EnableBlending = TRUE ;
		BlendEquation = FUNC_ADD ;
		BlendFuncSrc = ONE ;
		BlendFuncDst = ONE_MINUS_SRC_ALPHA ;
#else
		EnableBlending = FALSE ;
#endif
	}
}
