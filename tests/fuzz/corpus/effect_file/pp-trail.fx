#version 100
technique Default
{
	pass P0
	{
		VertexShader = pp.vs ;
		PixelShader = pp-trail.fs ;
		EnableCulling = FALSE ;
		EnableDepthTest = FALSE ;
		EnableDepthMask = FALSE ;
		EnableBlending = FALSE ;
	}
}
