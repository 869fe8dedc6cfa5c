#version 120
// Positions with a colour per vertex: debug shapes and vertex-coloured geometry.
uniform mat4 u_mvpMtx;
attribute vec3 a_position;
attribute vec4 a_color;
varying vec4 v_color;

void main()
{
    v_color = a_color;
    gl_Position = u_mvpMtx * vec4(a_position, 1.0);
}
