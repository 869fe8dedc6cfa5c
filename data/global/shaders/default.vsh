#version 120
// The engine's default shader: positions only, drawn in the face's blend
// colour. It stands in for every shader that is missing or does not build.
uniform mat4 u_mvpMtx;
attribute vec3 a_position;

void main()
{
    gl_Position = u_mvpMtx * vec4(a_position, 1.0);
}
