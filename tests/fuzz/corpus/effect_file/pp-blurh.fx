#version 100
#define HORIZONTAL
technique Default
{
	pass P0
	{
		VertexShader = pp.vs ;
		PixelShader = pp-blur.fs ;
		EnableCulling = FALSE ;
		EnableDepthTest = FALSE ;
		EnableDepthMask = FALSE ;
		EnableBlending = FALSE ;
	}
}
