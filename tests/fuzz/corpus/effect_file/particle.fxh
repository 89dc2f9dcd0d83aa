priority = 1 ;
technique Default
{
	pass P0
	{
		VertexShader = particle.vs ;
		PixelShader = particle.fs ;
		EnableCulling = FALSE ;
		EnableDepthTest = TRUE ;
		DepthFunc = LEQUAL ;
		EnableDepthMask = FALSE ;
		EnableBlending = TRUE ;
		BlendEquation = FUNC_ADD ;
#ifdef ADD
		BlendFuncSrc = ONE ;
		BlendFuncDst = ONE ;
#else
		BlendFuncSrc = SRC_ALPHA ;
		BlendFuncDst = ONE_MINUS_SRC_ALPHA ;
#endif
	}
}
technique GLOW
{
	pass P0
	{
		VertexShader = particle.vs ;
		PixelShader = particle.fs ;
		EnableCulling = FALSE ;
		EnableDepthTest = TRUE ;
		DepthFunc = LEQUAL ;
		EnableDepthMask = FALSE ;
		EnableBlending = TRUE ;
		BlendEquation = FUNC_ADD ;
#ifdef ADD
		BlendFuncSrc = ONE ;
		BlendFuncDst = ONE ;
#else
		BlendFuncSrc = SRC_ALPHA ;
		BlendFuncDst = ONE_MINUS_SRC_ALPHA ;
#endif
	}
}
