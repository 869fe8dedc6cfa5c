#version 120
// Positions with texture coordinates, scaled by the material's texture scale
// (the texture matrix the material sets).
uniform mat4 u_mvpMtx;
attribute vec3 a_position;
attribute vec2 a_texcoord;
varying vec2 v_texcoord;

void main()
{
    v_texcoord = (gl_TextureMatrix[0] * vec4(a_texcoord, 0.0, 1.0)).xy;
    gl_Position = u_mvpMtx * vec4(a_position, 1.0);
}
