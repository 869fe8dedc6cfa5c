#version 120
// A textured sprite under a vertical colour ramp. The ramp runs with the
// unscaled texture coordinate v: the bottom edge (v = 1) takes the bottom
// colour, the top edge (v = 0) the top colour.
uniform mat4 u_mvpMtx;
attribute vec3 a_position;
attribute vec2 a_texcoord;
varying vec2 v_texcoord;
varying float v_ramp;

void main()
{
    v_texcoord = (gl_TextureMatrix[0] * vec4(a_texcoord, 0.0, 1.0)).xy;
    v_ramp = 1.0 - a_texcoord.y;
    gl_Position = u_mvpMtx * vec4(a_position, 1.0);
}
