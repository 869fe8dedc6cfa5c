#version 120
// The fluid's quad: texture coordinates from the position over the area.
uniform mat4 u_mvpMtx;
uniform vec2 u_areaSize;
attribute vec3 a_position;
varying vec2 v_uv;

void main()
{
    v_uv = a_position.xy / max(u_areaSize, vec2(0.001)) + 0.5;
    gl_Position = u_mvpMtx * vec4(a_position, 1.0);
}
