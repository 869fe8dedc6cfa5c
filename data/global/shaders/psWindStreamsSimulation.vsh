#version 120
// The wind-stream pass: a quad over the whole state texture.
attribute vec3 a_position;
varying vec2 v_tc;

void main()
{
    v_tc = a_position.xy * 0.5 + 0.5;
    gl_Position = vec4(a_position.xy, 0.0, 1.0);
}
